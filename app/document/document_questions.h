#pragma once

#include <QString>

namespace tovalune {

// The answers to "文件已被其他程序修改：{path}", asked before a write over another
// program's change.
enum class FileChangedAnswer { Reload, Overwrite, Cancel };

// The one question the phrase document asks: whoever shows the window answers it. Without
// an answerer a changed file is never written over.
class DocumentQuestions {
public:
    virtual ~DocumentQuestions() = default;
    // Another program changed the file at `path` since it was read or written.
    virtual FileChangedAnswer askFileChanged(const QString& path) = 0;

protected:
    DocumentQuestions() = default;
    DocumentQuestions(const DocumentQuestions&) = default;
    DocumentQuestions& operator=(const DocumentQuestions&) = default;
};

} // namespace tovalune
