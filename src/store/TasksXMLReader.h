#pragma once

#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

class QFile;
class QIODevice;

// Reads an XML file as a stream of events for a handler, with the limits every input file
// gets: a size limit, UTF-8 only, no external document type or entities (nothing is ever
// fetched from outside), Qt's entity expansion limit and a nesting depth limit. The file is
// read in chunks, so memory does not grow with its size.
class TasksXMLReader {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        // Before the first event, once the file could be opened.
        virtual void startDocument() { }
        // Returning false stops the reading with Status::Stopped.
        virtual bool startElement(QStringView name, const QXmlStreamAttributes& attributes) = 0;
        virtual bool endElement(QStringView name) = 0;
        // Character data, in pieces; white space between elements included.
        virtual void characters(QStringView text) = 0;
        // After the root element closed without error.
        virtual void endDocument() { }
    };

    struct Limits {
        qint64 maximumSize = 512LL * 1024 * 1024;
        int maximumDepth = 256;
        // Qt's default.
        qint64 entityExpansionLimit = 4096;
    };

    enum class Status { Finished, CannotOpen, ParseError, Stopped };
    struct Result {
        Status status = Status::Finished;
        // For CannotOpen and ParseError: what went wrong, in words.
        QString message;
        explicit operator bool() const { return status == Status::Finished; }
    };

    TasksXMLReader() = default;
    explicit TasksXMLReader(Limits limits)
        : m_limits(limits)
    {
    }

    // Refuses what is not a regular file (a pipe, a device, a folder) before opening it.
    Result read(const QString& path, Handler& handler) const;
    // `device` must be open for reading.
    Result read(QIODevice& device, Handler& handler) const;

    // Opens `path` for reading into `file` when it names a regular file; never blocks.
    static Result openRegularFile(const QString& path, QFile& file);

private:
    Limits m_limits;
};
