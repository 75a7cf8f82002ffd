#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <deque>

class QTcpSocket;

// An HTTP server on the loopback interface for tests: it listens on a free port and answers
// each request with the next scripted reply (the default one once the script is used up).
// Nothing leaves the machine. Main thread; the test's event loop must run for it to answer.
class ScriptedHttpServer : public QObject {
    Q_OBJECT

public:
    enum class Behaviour {
        Answer, // the status and body below
        Stall, // reads the request and never answers
        Close, // closes the connection without a word
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        Behaviour behaviour = Behaviour::Answer;
        // Without it, the end of the body is the end of the connection.
        bool sendLength = true;
    };

    ScriptedHttpServer();
    ~ScriptedHttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    // http://127.0.0.1:<port><path>
    QUrl url(const QString& path = QStringLiteral("/version_checking/Velmora.xml")) const;

    void setDefaultReply(Reply reply) { m_default = std::move(reply); }
    void queueReply(Reply reply) { m_script.push_back(std::move(reply)); }
    // A 200 reply with `body`.
    static Reply ok(QByteArray body) { return { 200, std::move(body) }; }

    // The requests seen so far, each its head (request line and headers).
    const QList<QByteArray>& requests() const { return m_requests; }
    int getCount() const;

    // A loopback port that nothing listens on (bound, then let go).
    static quint16 closedPort();

private:
    void accept();
    void readRequest(QTcpSocket* socket);

    QTcpServer m_server;
    Reply m_default;
    std::deque<Reply> m_script;
    QList<QByteArray> m_requests;
};
