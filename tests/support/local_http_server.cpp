/*
 * Accepts connections on a localhost port the system chooses. For each socket it gathers bytes
 * until the blank line that ends a request head, records that head and writes the current canned
 * answer. answer() builds heads with Content-Length and Connection: close, and refusingHost()
 * binds a port and frees it at once.
 */
#include "local_http_server.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

LocalHttpServer::LocalHttpServer() : m_server(new QTcpServer(this))
{
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("the test HTTP server cannot listen: %s", qPrintable(m_server->errorString()));
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            // Each socket has its own buffer, kept alive by its handler, so partial heads of
            // different connections never mix.
            auto request = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
                *request += socket->readAll();
                const qsizetype end = request->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                // The recorded head keeps the last header's CRLF, and clearing drops anything
                // after the blank line, such as a request body.
                m_requests << request->left(end + 2);
                request->clear();
                serve(socket);
            });
        }
    });
}

LocalHttpServer::~LocalHttpServer() = default;

QString LocalHttpServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort());
}

void LocalHttpServer::serve(QTcpSocket* socket)
{
    // With sendBytes 3 and a 10-byte body, only 3 bytes follow while Content-Length still says 10,
    // giving a cut-short transfer.
    const QByteArray body = m_answer.sendBytes < 0 ? m_answer.body : m_answer.body.left(m_answer.sendBytes);
    socket->write(m_answer.head + "\r\n" + body);
    socket->flush();
    if (!m_answer.hang)
        socket->disconnectFromHost();
}

LocalHttpServer::Answer LocalHttpServer::answer(const QByteArray& statusLine, const QList<QByteArray>& headers,
                                                const QByteArray& body)
{
    Answer a;
    a.head = statusLine + "\r\n";
    for (const QByteArray& h : headers)
        a.head += h + "\r\n";
    a.head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
    a.body = body;
    return a;
}

QString LocalHttpServer::refusingHost()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}
