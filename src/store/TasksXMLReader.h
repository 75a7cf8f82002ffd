#pragma once

#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <memory>

class QFile;
class QIODevice;

// Reads an XML file as a stream of events for a handler, with the limits every input file
// gets: a size limit, UTF-8 only, no external document type or entities (nothing is ever
// fetched from outside), Qt's entity expansion limit and a nesting depth limit. The file is
// read in pieces, so memory does not grow with its size, and it can be read a piece at a time
// (open(), then readSome() until it says anything but Reading) so that a caller on the main
// loop lets the windows repaint in between.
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

    // Reading: opened, or read in part, and more is to come.
    enum class Status { Finished, CannotOpen, ParseError, Stopped, Reading };
    struct Result {
        Status status = Status::Finished;
        // For CannotOpen and ParseError: what went wrong, in words.
        QString message;
        explicit operator bool() const { return status == Status::Finished; }
    };

    TasksXMLReader();
    explicit TasksXMLReader(Limits limits);
    ~TasksXMLReader();
    TasksXMLReader(const TasksXMLReader&) = delete;
    TasksXMLReader& operator=(const TasksXMLReader&) = delete;

    // The whole file at once. Refuses what is not a regular file (a pipe, a device, a folder)
    // before opening it.
    Result read(const QString& path, Handler& handler);
    // `device` must be open for reading.
    Result read(QIODevice& device, Handler& handler);

    // Opens the file for reading in pieces, with the checks of read(); Reading when it can be
    // read. `handler` (and `device`) must outlive the reading.
    Result open(const QString& path, Handler& handler);
    Result open(QIODevice& device, Handler& handler);
    // Reads about `bytes` more of the file (at least one piece) and hands its events to the
    // handler: Reading while the document goes on, else the outcome, which every later call
    // repeats.
    Result readSome(qint64 bytes);
    // How much of the file has been read, from 0 to 1 (0 while the size is not known).
    double fraction() const;

    // Opens `path` for reading into `file` when it names a regular file; never blocks.
    static Result openRegularFile(const QString& path, QFile& file);

private:
    struct State;
    Result step(State& state, qint64 budget) const;

    Limits m_limits;
    std::unique_ptr<State> m_state;
};
