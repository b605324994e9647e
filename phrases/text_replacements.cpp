/*
 * Turns a macOS text replacement list, an XML property list, into incoming entries, and writes the
 * phrase table out in the same form. Reading goes in steps: the first call copies the text into a
 * parser held by the cursor and opens the list, and later calls carry on from there until the
 * cursor is marked done. The helpers return failure in two ways: with a problem text of their own,
 * or with that text empty when the parser itself failed, and the reader words the second kind at
 * the end. Writing is a single pass that sets aside the pairs XML cannot hold.
 */
#include "phrases/text_replacements.h"

#include "base/unicode_text.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>

namespace tovalune {

// Lives in the cursor between calls, because the parser can only go forward and its position
// cannot be rebuilt from an offset.
struct XmlReadState {
    explicit XmlReadState(const QString& text)
        : xml(text)
    {
    }
    QXmlStreamReader xml;
    // Inside <plist><array>, where the entries are.
    bool inList = false;
    // The number each shortcut's next phrase gets.
    QHash<QString, int> nextOrder;
};

namespace {

const QString kNotAList = QStringLiteral("不是 macOS 文本替换文件：");

// The parser's messages are English; the user reads the reason in Chinese, the parser's
// own words after it. The commonest faults of a hand-edited or cut-off file are named;
// any other gets the kind of fault.
QString xmlErrorReason(const QXmlStreamReader& xml)
{
    // Matched as case-sensitive beginnings of the parser's message, and the first match wins, so a
    // longer, more specific start must stand before a shorter one it begins with.
    static const struct {
        const char* start;
        const char16_t* reason;
    } kKnown[] = {
        {"Invalid character reference", u"无效的字符引用（&#…; 不是 XML 允许的字符）"},
        {"Invalid XML character", u"含有 XML 不允许的字符"},
        {"Opening and ending tag mismatch", u"开始标签与结束标签不配对"},
        {"Premature end of document", u"文件在 XML 文档结束之前就断了"},
        {"Extra content at end of document", u"文档结束后还有多余的内容"},
        {"Encountered incorrectly encoded content", u"含有编码不正确的内容"},
        {"Start tag expected", u"这里应该是一个开始标签"},
        {"Invalid XML name", u"无效的 XML 名称"},
        {"Invalid entity value", u"无效的实体值"},
        {"Entity '", u"用到了未声明的实体"},
        {"Unexpected '", u"出现了不该出现的字符"},
        {"Expected ", u"这里缺少应有的内容"},
        {"Sequence ']]>' not allowed", u"内容中不能出现 ]]>"},
        {"Attribute '", u"属性重复"},
        {"XML declaration not at start", u"文件中间出现了 XML 声明（它只能在文件开头）"},
        {"Recursive entity detected", u"实体递归引用"},
        {"Invalid document", u"不是有效的 XML 文档"},
        {"Encoding ", u"声明了读不了的编码"},
    };
    const QString english = xml.errorString();
    QString reason;
    for (const auto& known : kKnown) {
        if (english.startsWith(QLatin1StringView(known.start))) {
            reason = QString::fromUtf16(known.reason);
            break;
        }
    }
    if (reason.isEmpty()) {
        // Reached when the message begins with none of the known starts, for instance when its
        // wording differs; the error code still gives the kind of fault.
        switch (xml.error()) {
        case QXmlStreamReader::PrematureEndOfDocumentError:
            reason = QStringLiteral("文件在 XML 文档结束之前就断了");
            break;
        case QXmlStreamReader::UnexpectedElementError:
            reason = QStringLiteral("出现了不该出现的元素");
            break;
        default:
            reason = QStringLiteral("格式不正确，不是有效的 XML");
            break;
        }
    }
    // Both values go into one arg() call, so a "%1" inside the parser's message is not taken for a
    // placeholder.
    return english.isEmpty() ? reason : QStringLiteral("%1（%2）").arg(reason, english);
}

QString atLine(const QXmlStreamReader& xml)
{
    return QStringLiteral("第 %1 行").arg(xml.lineNumber());
}

// The text of the element just started, which must hold nothing but text. An entity
// the reader cannot resolve is a fault, not an empty piece of the text.
std::optional<QString> readText(QXmlStreamReader& xml, QString& problem)
{
    // The parser may deliver the text in pieces, so they are joined: "a<!-- x -->b" gives "ab". As
    // a nested element is refused, the first end element met is the element's own.
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            return text;
        case QXmlStreamReader::EntityReference:
            problem =
                QStringLiteral("%1：未声明的实体 &%2;").arg(atLine(xml), xml.name().toString());
            return std::nullopt;
        case QXmlStreamReader::StartElement:
            problem = QStringLiteral("%1%2：<%3> 出现在文字中间")
                          .arg(kNotAList, atLine(xml), xml.name().toString());
            return std::nullopt;
        default:
            break; // comments, processing instructions
        }
    }
    // The parser failed or the document ended. `problem` stays empty, which leaves the wording to
    // the parser's error.
    return std::nullopt;
}

// Reads one <dict> of the list, its start element just read. False with `problem` set
// when it is not an entry.
bool readEntry(QXmlStreamReader& xml, IncomingEntry& entry, QString& problem)
{
    // Taken before anything is read: by the time a missing string is noticed, the parser stands at
    // the end of the <dict>.
    const QString where = atLine(xml);
    entry.sourceLine = xml.lineNumber();
    // Unset means the key never appeared; an empty <string> gives a set but empty value, which is
    // handled further down.
    std::optional<QString> shortcut;
    std::optional<QString> phrase;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"key") {
            problem = QStringLiteral("%1%2的 <dict> 里是 <%3>，不是 <key>")
                          .arg(kNotAList, atLine(xml), xml.name().toString());
            return false;
        }
        const std::optional<QString> key = readText(xml, problem);
        // A key without a value has already used up the end of the <dict>. Looping again would
        // read on into the next entry, so the loop is left and the checks below decide.
        if (!key || !xml.readNextStartElement())
            break;
        // The two keys may come in either order, and a repeated one keeps its last value. Other
        // keys, or a value that is not a <string>, are skipped with all they contain.
        if ((key == u"shortcut" || key == u"phrase") && xml.name() == u"string") {
            std::optional<QString>& value = key == u"shortcut" ? shortcut : phrase;
            value = readText(xml, problem);
            if (!value)
                return false;
        } else {
            xml.skipCurrentElement();
        }
    }
    // Must come before the check for missing strings, or a file cut off inside an entry would be
    // reported as an entry lacking them.
    if (xml.hasError() || !problem.isEmpty())
        return false;
    if (!shortcut || !phrase) {
        problem =
            QStringLiteral("%1%2的 <dict> 没有 shortcut 和 phrase 字符串").arg(kNotAList, where);
        return false;
    }
    entry.text = *phrase;
    entry.code = *shortcut;
    entry.codeMustBeLetters = true;
    // A blank phrase does not end the read: the entry is handed on as unreadable with a text to
    // show, so shortcut "omw" gives "omw →（空）".
    if (text::trimmed(entry.text).isEmpty()) {
        entry.text = QStringLiteral("%1 →（空）").arg(*shortcut);
        entry.state = SourceState::Unreadable;
    }
    return true;
}

// Up to the first <dict> of the list: the document type, <plist> and <array>.
bool openList(QXmlStreamReader& xml, QString& problem)
{
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // The system's own export names Apple's DTD and declares nothing. Declarations
            // of the file's own are how entity-expansion attacks start.
            if (!xml.entityDeclarations().isEmpty() || xml.text().contains(u'[')) {
                problem = QStringLiteral("%1的文档类型声明（DOCTYPE）带有自己的声明，"
                                         "文本替换文件不会有；为安全起见不读取")
                              .arg(atLine(xml));
                return false;
            }
            break;
        case QXmlStreamReader::StartElement:
            if (xml.name() != u"plist") {
                problem = QStringLiteral("%1根元素是 <%2>，不是 <plist>")
                              .arg(kNotAList, xml.name().toString());
                return false;
            }
            if (!xml.readNextStartElement())
                return false;
            if (xml.name() != u"array") {
                problem = QStringLiteral("%1%2：<plist> 里是 <%3>，不是文本替换的列表 <array>")
                              .arg(kNotAList, atLine(xml), xml.name().toString());
                return false;
            }
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

// Appends at most `entryBudget` entries per call. With three entries and a budget of two, the
// first call appends two, the second appends one and finishes. With a budget of three, a second
// call is still needed to meet the end of the list. Each call must get the same text, as only the
// first one copies it.
void readTextReplacements(QStringView text, ReadCursor& cursor, qsizetype entryBudget,
                          QList<IncomingEntry>& out)
{
    if (!cursor.xml)
        cursor.xml = std::make_shared<XmlReadState>(text.toString());
    XmlReadState& state = *cursor.xml;
    QXmlStreamReader& xml = state.xml;
    QString problem;
    bool stop = false;
    if (!state.inList) {
        state.inList = openList(xml, problem);
        stop = !state.inList;
    }
    for (qsizetype n = 0; !stop && n < entryBudget; ++n) {
        if (!xml.readNextStartElement()) {
            // </array>, or an error. What follows the list holds no entries, but a fault
            // there is the file's and is reported.
            while (!xml.hasError() && !xml.atEnd())
                xml.readNext();
            stop = true;
            break;
        }
        if (xml.name() != u"dict") {
            problem = QStringLiteral("%1%2：列表里是 <%3>，不是 <dict>")
                          .arg(kNotAList, atLine(xml), xml.name().toString());
            stop = true;
            break;
        }
        IncomingEntry entry;
        // Entries appended before the faulty one stay in `out`.
        if (!readEntry(xml, entry, problem)) {
            stop = true;
            break;
        }
        // A new shortcut starts at zero, so its first phrase gets 1. Case is ignored: "Omw" and
        // then "omw" get 1 and 2, also when they fall in different calls.
        entry.order = ++state.nextOrder[entry.code.toLower()];
        out.append(std::move(entry));
    }
    cursor.offset = xml.characterOffset();
    if (!stop)
        return;
    // A problem already worded by a helper goes first, as it names the place more exactly than the
    // parser can. The reason is filled in last, so that no later arg() touches a "%" in it.
    if (problem.isEmpty() && xml.hasError()) {
        problem = QStringLiteral("文本替换文件第 %1 行第 %2 列有错，读到这里为止：%3")
                      .arg(xml.lineNumber())
                      .arg(xml.columnNumber())
                      .arg(xmlErrorReason(xml));
    } else if (problem.isEmpty() && !state.inList) {
        problem = kNotAList + QStringLiteral("文件里没有 <plist>");
    }
    // Empty when the list was read to its end without a fault; `done` is set either way. The
    // caller must stop then: with the parser released, another call would start again from the top
    // and append the entries twice.
    cursor.problem = problem;
    cursor.done = true;
    cursor.offset = text.size();
    // The document is read: its parser and its copy of the text go.
    cursor.xml.reset();
}

// Looks at the raw bytes, so it can be asked before they are decoded as text. Fewer than six bytes
// never match.
bool isBinaryPropertyList(QByteArrayView bytes)
{
    return bytes.startsWith("bplist");
}

QString binaryPropertyListProblem()
{
    return QStringLiteral(
        "这是二进制格式的属性列表（bplist），不是 XML 文本，无法直接读取。请先在 Mac 上转成 XML "
        "格式：在“终端”里运行 plutil -convert xml1 "
        "文件名（会改写这个文件；要保留原文件，先复制一份），"
        "再导入转换后的文件。");
}

namespace {

// Characters XML 1.0 cannot hold, not even as references.
bool fitsXml(const QString& text)
{
    // nextCodePoint moves `i` on, so the loop has no step of its own. Tab and line breaks pass,
    // while U+000B, an unpaired surrogate, U+FFFE and U+FFFF do not.
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = text::nextCodePoint(text, i);
        const bool allowed = c == U'\t' || c == U'\n' || c == U'\r' || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

ExportedFile renderTextReplacements(const PhraseLines& lines)
{
    ExportedFile file;
    QXmlStreamWriter xml(&file.bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1); // one tab, as the system writes it
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("array"));
    for (const ExportGroup& group : exportGroups(lines)) {
        for (const QString& text : group.texts) {
            // Checked before the <dict> is opened, so a refused pair leaves no half-written
            // element behind. It is listed in `leftOut` and not counted; a code that does not fit
            // puts every text of its group there.
            if (!fitsXml(text) || !fitsXml(group.code)) {
                file.leftOut.append(
                    leftOutEntry(group.code, text, QStringLiteral("含有 XML 不能保存的控制字符")));
                continue;
            }
            xml.writeStartElement(QStringLiteral("dict"));
            xml.writeTextElement(QStringLiteral("key"), QStringLiteral("phrase"));
            // Works on a copy, as replace() changes the string in place. A paragraph separator
            // inside a phrase leaves as a real line break.
            xml.writeTextElement(QStringLiteral("string"),
                                 QString(text).replace(QChar(text::kParagraphSeparator), u'\n'));
            xml.writeTextElement(QStringLiteral("key"), QStringLiteral("shortcut"));
            xml.writeTextElement(QStringLiteral("string"), group.code);
            xml.writeEndElement();
            ++file.entries;
        }
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return file;
}

} // namespace tovalune
