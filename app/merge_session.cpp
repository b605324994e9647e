/*
 * Turns the bytes of one source into a running review. Starting, or a change of encoding, decodes
 * the bytes and settles the format; both then pass to restart(), which hands the review its input
 * and starts the timer. Each timeout advances the review until it is complete. Failures end in
 * m_problem followed by finished(), so a listener tells the outcomes apart by asking isComplete()
 * and problem().
 */
#include "app/merge_session.h"

#include "base/failure.h"
#include "phrases/microsoft_phrases.h"

#include <QElapsedTimer>
#include <QTimer>

namespace tovalune {

namespace {

// Lines per step of the review, and how long one turn of the event loop may work before
// it lets events through.
constexpr qsizetype kLinesPerStep = 2000;
constexpr qint64 kMillisecondsPerTurn = 30;

} // namespace

MergeSession::MergeSession(QString path, QByteArray bytes, const PhraseLines& table,
                           ReviewRules rules, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_bytes(std::move(bytes))
    , m_encoding(text::detectEncoding(m_bytes))
    , m_review(table, std::move(rules))
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &MergeSession::readSome);
}

// A source that fails at once emits finished() before this returns, so listeners must be connected
// first.
void MergeSession::start()
{
    decodeAndRestart();
}

void MergeSession::setEncoding(text::TextEncoding encoding)
{
    m_encoding = encoding;
    decodeAndRestart();
}

void MergeSession::setFormat(SourceFormat format)
{
    // The binary path empties m_text, so going from it to a text format needs the bytes decoded
    // first; between two text formats the decoded text is reused.
    const bool undecoded = m_format == SourceFormat::MicrosoftPhrases;
    m_format = format;
    if (undecoded && format != SourceFormat::MicrosoftPhrases)
        decodeAndRestart();
    else
        restart();
}

void MergeSession::decodeAndRestart()
{
    // The failure path below returns without reaching restart(); a timer left running would go on
    // reading after finished().
    m_timer->stop();
    m_problem.clear();
    // Microsoft's phrase file is binary: its bytes are read as they are, in one go (a
    // hundred thousand entries take milliseconds).
    if (!m_format && isMicrosoftPhraseFile(m_bytes))
        m_format = SourceFormat::MicrosoftPhrases;
    if (m_format == SourceFormat::MicrosoftPhrases) {
        m_text.clear();
        restart();
        return;
    }
    try {
        m_text = text::decodeText(m_bytes, m_encoding);
    } catch (const std::exception& failure) {
        m_text.clear();
        m_problem = describeFailure(failure);
        Q_EMIT finished();
        return;
    }
    // Guessed only while no format is set, so a later change of encoding keeps the earlier guess
    // or choice.
    if (!m_format)
        m_format = guessSourceFormat(m_text);
    restart();
}

void MergeSession::restart()
{
    m_timer->stop();
    const bool binary = m_format == SourceFormat::MicrosoftPhrases;
    // Decoding failed earlier and another text format cannot mend that, so the same problem
    // stands.
    if (!binary && !m_problem.isEmpty() && m_text.isEmpty()) {
        Q_EMIT finished();
        return;
    }
    m_problem.clear();
    if (!m_format) {
        m_problem = QStringLiteral(
            "无法识别文件格式：它不像 Rime 短语表、自定义短语（编码,顺序=短语）、词语列表、"
            "macOS 文本替换或微软用户自定义短语。可以在上面选择格式再试。");
        Q_EMIT finished();
        return;
    }
    if (binary) {
        MicrosoftPhraseRead read = readMicrosoftPhrases(m_bytes);
        // Nothing read at all is the file's problem; entries before a fault are offered.
        if (read.entries.isEmpty() && !read.problem.isEmpty()) {
            m_problem = read.problem;
            Q_EMIT finished();
            return;
        }
        m_review.start(std::move(read.entries), std::move(read.problem));
    } else {
        m_review.start(m_text, *m_format);
    }
    Q_EMIT progressChanged(0);
    m_timer->start();
}

void MergeSession::readSome()
{
    QElapsedTimer turn;
    turn.start();
    bool complete = false;
    // Time is checked between steps only: with steps of 12 ms, a turn runs three and ends at 36
    // ms.
    while (!complete && turn.elapsed() < kMillisecondsPerTurn)
        complete = m_review.step(kLinesPerStep);
    Q_EMIT progressChanged(m_review.progressPercent());
    if (complete) {
        // Stopped before the signal, so listeners find isRunning() false and may start another
        // reading.
        m_timer->stop();
        Q_EMIT finished();
    }
}

void MergeSession::cancel()
{
    if (!m_timer->isActive())
        return;
    m_timer->stop();
    Q_EMIT finished();
}

void MergeSession::runToEnd()
{
    if (!m_timer->isActive())
        return;
    m_timer->stop();
    while (!m_review.step(kLinesPerStep)) {
    }
    Q_EMIT progressChanged(100);
    Q_EMIT finished();
}

bool MergeSession::isRunning() const
{
    return m_timer->isActive();
}

} // namespace tovalune
