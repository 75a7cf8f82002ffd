/*
 * Feeds an XML file in 64 KB pieces to a pull parser and turns its tokens into handler calls.
 * Opening checks the input and sets up a State; step() then alternates between feeding a piece and
 * draining its tokens until the budget is used or an outcome is reached. State carries parser,
 * depth and byte count from one call to the next, so reading resumes where it paused. The
 * whole-file calls are the same open and read loop with an unlimited budget.
 */
#include "store/TasksXMLReader.h"

#include "platform/Localization.h"
#include "store/ImportError.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace {
// Small enough that one piece of the file takes a few milliseconds to read.
constexpr qint64 chunkSize = 64 * 1024;

QString tooLarge(qint64 limit)
{
    // Whole megabytes, rounded down: a limit of 1.5 MB is shown as 1.
    return formatted(localized("The file is larger than %ld MB.", "Import refused: file size"),
        { QVariant::fromValue(limit / (1024 * 1024)) });
}

QString notUtf8()
{
    return localized("The file is not encoded in UTF-8.", "Import refused: encoding");
}

QString external()
{
    return localized("The file refers to an external document type or entity, which is not read.",
        "Import refused: external entities");
}

QString tooDeep(int limit)
{
    return formatted(localized("The elements of the file are nested more than %ld levels deep.",
                         "Import refused: nesting depth"),
        { QVariant::fromValue(qint64(limit)) });
}

QString parserError(const QXmlStreamReader& reader)
{
    return formatted(localized("Line %ld, column %ld: %@", "XML parse error with its position"),
        { QVariant::fromValue(reader.lineNumber()), QVariant::fromValue(reader.columnNumber()),
            ImportError::quoted(reader.errorString()) });
}

// Byte order marks and the zero bytes of UTF-16 and UTF-32 text at the start.
bool looksLikeOtherEncoding(const QByteArray& head)
{
    // Unsigned, because where char is signed the bytes 0xFE and 0xFF would come out negative and
    // match neither mark.
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    const qsizetype n = head.size();
    if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE)))
        return true;
    // UTF-16 text without a mark is caught here: a little-endian "<" is 3C 00, so the second byte
    // is zero. Fewer than four bytes are checked as far as they go, and an empty head passes.
    for (qsizetype i = 0; i < n && i < 4; ++i) {
        if (b[i] == 0)
            return true;
    }
    return false;
}

// Valid while the reader stands on its DTD token. Entities with a literal value in the document
// pass; an identifier or a notation on one of them is enough to refuse the file.
bool hasExternalParts(const QXmlStreamReader& reader)
{
    if (!reader.dtdSystemId().isEmpty() || !reader.dtdPublicId().isEmpty())
        return true;
    const QXmlStreamEntityDeclarations entities = reader.entityDeclarations();
    for (const QXmlStreamEntityDeclaration& entity : entities) {
        if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty()
            || !entity.notationName().isEmpty())
            return true;
    }
    return false;
}
} // namespace

struct TasksXMLReader::State {
    Handler* handler = nullptr;
    QIODevice* device = nullptr;
    std::unique_ptr<QFile> file;
    QXmlStreamReader reader;
    // Taken once at opening and used for fraction(); the size limit during reading goes by total
    // instead.
    qint64 size = 0;
    qint64 total = 0;
    int depth = 0;
    bool first = true;
    bool more = true;
    // Starts true so that the first step() feeds before it parses; later it is set when the parser
    // has run out of data.
    bool wantData = true;
    std::optional<Result> outcome;
};

TasksXMLReader::TasksXMLReader() = default;

TasksXMLReader::TasksXMLReader(Limits limits)
    : m_limits(limits)
{
}

// Defined here, where State is complete, because the unique_ptr in the header has to delete it.
TasksXMLReader::~TasksXMLReader() = default;

TasksXMLReader::Result TasksXMLReader::read(const QString& path, Handler& handler)
{
    Result r = open(path, handler);
    while (r.status == Status::Reading)
        r = readSome(std::numeric_limits<qint64>::max());
    return r;
}

TasksXMLReader::Result TasksXMLReader::read(QIODevice& device, Handler& handler)
{
    Result r = open(device, handler);
    while (r.status == Status::Reading)
        r = readSome(std::numeric_limits<qint64>::max());
    return r;
}

TasksXMLReader::Result TasksXMLReader::open(const QString& path, Handler& handler)
{
    auto file = std::make_unique<QFile>();
    const Result opened = openRegularFile(path, *file);
    if (!opened) {
        // An earlier reading is dropped too, so that readSome() cannot go on with the previous
        // file after this failure.
        m_state.reset();
        return opened;
    }
    QFile& device = *file;
    Result r = open(device, handler);
    // State already points at the QFile; moving the unique_ptr leaves the object where it is. If
    // open() refused the size there is no State, and the file closes with the local pointer.
    if (m_state)
        m_state->file = std::move(file);
    return r;
}

TasksXMLReader::Result TasksXMLReader::open(QIODevice& device, Handler& handler)
{
    m_state.reset();
    if (!device.isSequential() && device.size() > m_limits.maximumSize)
        return { Status::ParseError, tooLarge(m_limits.maximumSize) };
    m_state = std::make_unique<State>();
    m_state->handler = &handler;
    m_state->device = &device;
    m_state->size = device.isSequential() ? 0 : device.size();
    m_state->reader.setNamespaceProcessing(false);
    // The setter takes an int: without the bound, a limit of 2^32 would be narrowed to 0.
    m_state->reader.setEntityExpansionLimit(
        int(qMin<qint64>(m_limits.entityExpansionLimit, INT_MAX)));
    handler.startDocument();
    return { Status::Reading, {} };
}

double TasksXMLReader::fraction() const
{
    if (!m_state)
        return 0;
    // A failed or stopped reading counts as 1 as well, since nothing more will be read.
    if (m_state->outcome)
        return 1;
    if (m_state->size <= 0)
        return 0;
    // Bounded because a file that grew after opening can give a total above size.
    return qBound(0.0, double(m_state->total) / double(m_state->size), 1.0);
}

TasksXMLReader::Result TasksXMLReader::readSome(qint64 bytes)
{
    if (!m_state)
        return { Status::CannotOpen, {} };
    State& m = *m_state;
    if (m.outcome)
        return *m.outcome;
    const Result r = step(m, bytes);
    if (r.status != Status::Reading) {
        // Kept so that later calls repeat it without touching the handler or the parser again. A
        // device passed in by the caller is left open.
        m.outcome = r;
        // Nothing more is read: the file is closed at once.
        if (m.file)
            m.file->close();
    }
    return r;
}

// The budget is looked at just before a new piece, so the tokens of a piece already fed are handed
// over first. With a budget of 100000, pieces of 65536 bytes give 65536, then 131072, and the call
// returns Reading.
TasksXMLReader::Result TasksXMLReader::step(State& m, qint64 budget) const
{
    QXmlStreamReader& reader = m.reader;
    Handler& handler = *m.handler;
    qint64 fed = 0;

    auto feed = [&]() -> std::optional<Result> {
        const QByteArray chunk = m.device->read(chunkSize);
        // An empty read counts as the end of the input, whatever its cause; a document cut short
        // by it ends as a parse error below.
        if (chunk.isEmpty()) {
            m.more = false;
            return std::nullopt;
        }
        fed += chunk.size();
        m.total += chunk.size();
        // Counted on what is read, so that a file that grows while it is read stops too.
        if (m.total > m_limits.maximumSize)
            return Result { Status::ParseError, tooLarge(m_limits.maximumSize) };
        if (m.first) {
            m.first = false;
            if (looksLikeOtherEncoding(chunk))
                return Result { Status::ParseError, notUtf8() };
        }
        reader.addData(chunk);
        return std::nullopt;
    };

    while (true) {
        if (m.more && m.wantData) {
            if (fed >= budget)
                return { Status::Reading, {} };
            m.wantData = false;
            if (auto refused = feed())
                return *refused;
        }
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartDocument: {
                const QStringView encoding = reader.documentEncoding();
                // No declared encoding means UTF-8 in XML, so an empty one passes, and so does
                // "utf-8" in lower case.
                if (!encoding.isEmpty() && encoding.compare(u"UTF-8", Qt::CaseInsensitive) != 0)
                    return { Status::ParseError, notUtf8() };
                break;
            }
            case QXmlStreamReader::DTD:
                if (hasExternalParts(reader))
                    return { Status::ParseError, external() };
                break;
            case QXmlStreamReader::StartElement:
                // With a limit of 256 the 256th level is still read and the 257th is refused
                // before the handler hears of it.
                if (++m.depth > m_limits.maximumDepth)
                    return { Status::ParseError, tooDeep(m_limits.maximumDepth) };
                if (!handler.startElement(reader.name(), reader.attributes()))
                    return { Status::Stopped, {} };
                break;
            case QXmlStreamReader::EndElement:
                --m.depth;
                if (!handler.endElement(reader.name()))
                    return { Status::Stopped, {} };
                break;
            case QXmlStreamReader::Characters:
                handler.characters(reader.text());
                break;
            case QXmlStreamReader::EndDocument:
                handler.endDocument();
                return { Status::Finished, {} };
            default:
                break;
            }
        }
        // Running out of data is the one parser error that addData() can clear. A file of 100 KB
        // gets here after its first 65536 bytes, is fed the other 36864 and goes on. Once the
        // input has ended, the same error means a truncated document.
        if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && m.more) {
            m.wantData = true;
            continue;
        }
        return { Status::ParseError, parserError(reader) };
    }
}

TasksXMLReader::Result TasksXMLReader::openRegularFile(const QString& path, QFile& file)
{
    const QByteArray name = QFile::encodeName(path);
    const QString refused = formatted(
        localized("The file “%@” is not a regular file.", "Import refused: not a regular file"),
        { ImportError::quoted(QFileInfo(path).fileName()) });
    // A pipe, a device or a folder is refused before it is opened: opening a pipe would wait
    // for a writer, and reading a device may never end.
    struct stat info { };
    // A failing stat() is passed over here, so that open() below reports the reason, such as a
    // missing file, as CannotOpen.
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return { Status::ParseError, refused };
    // Without blocking, and checked again on what was opened: the name may have changed
    // hands between the two looks. A regular file reads as usual.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return { Status::CannotOpen, QString::fromLocal8Bit(std::strerror(errno)) };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return { Status::ParseError, refused };
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return { Status::CannotOpen, file.errorString() };
    }
    // Finished stands for success here, as it is the status that makes a Result true; open()
    // relies on that.
    return { Status::Finished, {} };
}
