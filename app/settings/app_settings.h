#pragma once

// The window's settings: the keys of config.json (base/settings_file.h) as typed values.
// Each value is read from the file once, when the window first needs it; each change is
// stored at once. The options of the menus are kept here; the format mode in use is the
// editor's (EditorPane), which reads it from here at start-up and stores each change here.
// A file that cannot be read or written is reported on standard output, in the words of
// the setting concerned, and never overwritten.

#include <QObject>
#include <QRect>
#include <QString>

#include <optional>

namespace tovalune {

class AppSettings : public QObject {
    Q_OBJECT
public:
    explicit AppSettings(const QString& configFile, QObject* parent = nullptr);

    // The absolute path of config.json.
    const QString& filePath() const { return m_file; }

    // The reads of start-up. Without a settings file each gives its key's default and says
    // nothing.
    // `last_file` when it is non-empty text.
    std::optional<QString> loadLastFile();
    int loadFormatMode();
    bool loadKeepAllEntries();
    bool loadDeployAfterSave();
    bool loadSyncAfterSave();
    // Each key whose stored value cannot be used, on standard output; the reports joined
    // for the status bar, or nothing. An unreadable file was reported by the reads above.
    QString reportUnusableValues();

    bool keepAllEntries() const { return m_keepAllEntries; }
    bool deployAfterSave() const { return m_deployAfterSave; }
    // Whether each save also puts the file into Rime's sync folder.
    bool syncAfterSave() const { return m_syncAfterSave; }
    // Read at every use, so that an edit of config.json applies from the next save on;
    // the default when the file cannot be read (reported at start-up).
    int backupCount() const;
    // Where the user last put the check panel (its frame's position and its size);
    // nothing until they have moved or resized it, and the panel opens beside the window.
    std::optional<QRect> checkPanelGeometry() const;

    // Keep the value and store it. A value that could not be stored is still used for
    // this run.
    void setLastFile(const QString& path);
    void setFormatMode(int mode);
    void setKeepAllEntries(bool keep);
    void setDeployAfterSave(bool deploy);
    void setSyncAfterSave(bool sync);
    void setCheckPanelGeometry(const QRect& geometry);

Q_SIGNALS:
    // After every set; `key` is the key's name in config.json.
    void changed(const QString& key);

private:
    template <typename Value, typename Read>
    Value load(const char* key, Value fallback, Read read) const;
    template <typename Store> void store(const char* key, Store write);

    QString m_file;
    bool m_keepAllEntries;
    bool m_deployAfterSave;
    bool m_syncAfterSave;
};

} // namespace tovalune
