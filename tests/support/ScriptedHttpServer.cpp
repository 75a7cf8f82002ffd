/*
 * Serves scripted HTTP replies over loopback sockets, driven by the event loop's signals. Bytes
 * gather in a property of their own socket until the blank line that ends the head. The request is
 * then recorded and takes one reply, from the front of the script or else the default, which is
 * written, withheld or replaced by an abort. A connection gets at most one reply.
 */
#include "ScriptedHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

ScriptedHttpServer::ScriptedHttpServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

QUrl ScriptedHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

int ScriptedHttpServer::getCount() const
{
    int count = 0;
    for (const QByteArray& request : m_requests)
        count += request.startsWith("GET ");
    return count;
}

quint16 ScriptedHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void ScriptedHttpServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedHttpServer::readRequest(QTcpSocket* socket)
{
    // A head may arrive in several pieces, so the earlier bytes are joined with the new ones: "GET
    // / HT" and then the rest make one request.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0 || socket->property("answered").toBool())
        return;
    // Marked before a reply is chosen, so that later bytes on this connection neither record a
    // second request nor use up another reply.
    socket->setProperty("answered", true);
    m_requests.append(head.left(end));
    Reply reply = m_default;
    if (!m_script.empty()) {
        reply = m_script.front();
        m_script.pop_front();
    }
    switch (reply.behaviour) {
    case Behaviour::Stall:
        return;
    case Behaviour::Close:
        socket->abort();
        return;
    case Behaviour::Answer:
        break;
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + reason(reply.status) + "\r\nContent-Type: text/xml; charset=utf-8\r\n";
    if (reply.sendLength)
        response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n" + reply.body;
    socket->write(response);
    // Closes only after the bytes still waiting have been written, where abort() would drop them.
    socket->disconnectFromHost();
}
