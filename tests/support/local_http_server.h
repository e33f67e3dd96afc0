#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A small HTTP server on 127.0.0.1 for download tests. Every request gets the one
// canned answer; it runs on the test's own thread, served while the code under test
// waits in its event loop.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        QByteArray head; // status line and header lines, without the blank line
        QByteArray body;
        int sendBytes = -1; // body bytes actually sent; -1 all of them
        bool hang = false;  // keep the connection open after sending, send nothing more
    };

    LocalHttpServer();
    ~LocalHttpServer() override;

    // "127.0.0.1:<port>"
    QString host() const;
    void setAnswer(const Answer& answer) { m_answer = answer; }
    // The head of every request received, in order.
    const QList<QByteArray>& requests() const { return m_requests; }

    // A complete answer with Content-Length and the given extra header lines.
    static Answer answer(const QByteArray& statusLine, const QList<QByteArray>& headers, const QByteArray& body);
    // A port on 127.0.0.1 where nothing listens.
    static QString refusingHost();

private:
    void serve(QTcpSocket* socket);

    QTcpServer* m_server;
    Answer m_answer;
    QList<QByteArray> m_requests;
};
