// The PostgreSQL store behind the DMS and PDBS connections, against a real server: a mailbox's
// values through the intake into the server's tables, the server stopped in the middle of a check,
// two instances writing the same points at once, and connections that cannot be made.

#include "../common/DmsHandlerRun.h"
#include "../common/LogCapture.h"
#include "mail/MailHandler.h"

#include "KyrIpc/DmsAccess.h"
#include "KyrIpc/PostgresUri.h"

#include "fixtures/DovecotServer.h"
#include "fixtures/FixtureConfiguration.h"
#include "fixtures/MeterMails.h"
#include "fixtures/PostgresServer.h"
#include "fixtures/SmimeFactory.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray msconsMail(int number)
{
    const QString location = QStringLiteral("PG%1").arg(number);
    const QByteArray edi = MeterMails::mscons(location, 4, 10.0 * number, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    const QString date = QStringLiteral("Mon, 1 Jan 2024 10:%1:00 +0100").arg(number, 2, 10, QLatin1Char('0'));
    return SmimeFactory::plainMail(QStringLiteral("pg %1").arg(number), date, "values.edi", edi);
}

} // namespace

class TestPgStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("QuillonTest"));
        QString error;
        QVERIFY2(m_postgres.start(&error), qPrintable(error));
        QVERIFY2(m_dovecot.start(&error), qPrintable(error));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("cfg/certs/ROOT"))));
        QVERIFY(QFile::copy(m_dovecot.certificatePath(), m_dir.filePath(QStringLiteral("cfg/certs/ROOT/imap.pem"))));
        qputenv("ORVANE_CURRENT_CONFIG_LOCATION", m_dir.filePath(QStringLiteral("cfg/")).toUtf8());
    }

    // A mailbox's values reach the server's tables. The server stopped while a check hands them
    // over takes the link down and leaves the mails on the mailbox server; once it runs again the
    // link comes back and the next check delivers every value exactly once.
    void mailsThroughServerStop()
    {
        QString error;
        QVERIFY2(m_postgres.createDatabase(QStringLiteral("intake"), &error), qPrintable(error));
        DmsConfig config;
        config.dmsConnection = config.pdbsConnection = m_postgres.uri(QStringLiteral("intake"));
        config.writeDataToPdbs = true;
        config.writeLastEntryToDms = true;
        DmsHandlerRun dms(config, [] { DmsTiming t; t.asyncUpDelayMs = 1; t.connectRetryMs = 200; return t; }());
        QVERIFY(dms.startReady());
        MailConfig mailConfig = fixtureMailConfig(m_dovecot);
        MailHandler mail(mailConfig);
        mail.setDmsHandler(dms.handler.get());
        mail.setDmsState(DmsHandler::Idle);
        mail.setStatusReportSink(&dms.sink);
        QSignalSpy checked(&mail, &MailHandler::sigMailChecked);
        mail.start();
        const auto stopMail = qScopeGuard([&] {
            mail.quit();
            mail.wait();
        });
        const auto check = [&] {
            const qsizetype before = checked.size();
            mail.forceMailCheck();
            return QTest::qWaitFor([&] {
                for (qsizetype i = before; i < checked.size(); ++i) {
                    if (checked.at(i).at(0).toString().startsWith(QLatin1String("End of mail check")))
                        return true;
                }
                return false;
            }, 120000);
        };
        const auto sql = [&](const QString &query) { return m_postgres.query(QStringLiteral("intake"), query).join(u'\n'); };

        QVERIFY(m_dovecot.seedMail(msconsMail(1)));
        QVERIFY(check());
        QCOMPARE(m_dovecot.maildirCount(), 0);
        QCOMPARE(sql("SELECT value FROM points WHERE name = 'PG1_1.1.1.29.0'"), QStringLiteral("13"));
        QCOMPARE(sql("SELECT string_agg(value::text, ',' ORDER BY time) FROM trend WHERE point = 'PG1_1.1.1.29.0'"),
                 QStringLiteral("10,11,12,13"));

        QVERIFY(m_dovecot.seedMail(msconsMail(2)) && m_dovecot.seedMail(msconsMail(3)));
        QObject::connect(&mail, &MailHandler::sigMailChecked, &mail, [&](const QString &info, const QString &data) {
            if (data == QLatin1String("MAIL-SUMMARY") && info.startsWith(QLatin1String("Mail #0-")))
                m_postgres.stop();
        }, Qt::DirectConnection);
        QVERIFY(check());
        QVERIFY(m_dovecot.maildirCount() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!dms.disconnected->isEmpty() && !dms.handler->isReady(), 30000);
        QObject::disconnect(&mail, &MailHandler::sigMailChecked, &mail, nullptr);
        QVERIFY2(m_postgres.start(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(dms.handler->isReady(), 60000);
        QVERIFY(check());
        QCOMPARE(m_dovecot.maildirCount(), 0);
        QCOMPARE(sql("SELECT point, count(*), sum(value) FROM trend WHERE point LIKE 'PG%' GROUP BY point ORDER BY point"),
                 QStringLiteral("PG1_1.1.1.29.0|4|46\nPG2_1.1.1.29.0|4|86\nPG3_1.1.1.29.0|4|126"));
        QCOMPARE(sql("SELECT count(*) FROM points WHERE name LIKE 'PG%.0'"), QStringLiteral("3"));
    }

    // Two instances (processes) write the same points and trend rows into one database at once:
    // one row per point and one per trend row, under the URI without its password. quillon-points
    // reads them from the server.
    void twoInstancesOneDatabase()
    {
        QString error;
        QVERIFY2(m_postgres.createDatabase(QStringLiteral("shared"), &error), qPrintable(error));
        const QString uri = m_postgres.uri(QStringLiteral("shared"));
        QProcess first, second;
        for (QProcess *instance : {&first, &second})
            instance->start(QStringLiteral(QUILLON_BINARY_DIR "/tests/dms/pgstore_instance"), {uri});
        for (QProcess *instance : {&first, &second}) {
            QVERIFY(instance->waitForFinished(120000));
            QVERIFY2(instance->exitCode() == 0, instance->readAllStandardError().constData());
        }
        const auto sql = [&](const QString &query) { return m_postgres.query(QStringLiteral("shared"), query).join(u'\n'); };
        QCOMPARE(sql("SELECT count(*), count(DISTINCT name) FROM points WHERE name LIKE 'Shared:%'"), QStringLiteral("10|10"));
        QCOMPARE(sql("SELECT count(*), sum(value) FROM trend"), QStringLiteral("1000|499500"));
        QCOMPARE(sql("SELECT DISTINCT connection FROM points"), Orvane::PostgresUri::withoutPassword(uri));
        QVERIFY(!sql("SELECT connection FROM points").contains(m_postgres.password()));

        QProcess points;
        points.start(QStringLiteral(QUILLON_BINARY_DIR "/src/App/cli/quillon-points"),
                     {QStringLiteral("--connection"), uri, QStringLiteral("Shared:P9")});
        QVERIFY(points.waitForFinished(30000));
        QCOMPARE(points.exitCode(), 0);
        QVERIFY2(points.readAllStandardOutput().startsWith("Shared:P9\tFLT\t999\t"), "quillon-points did not list the point");
    }

    // Connections that cannot be made say why, and the password never reaches the log.
    void refusedConnections_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<int>("connectResult");
        QTest::addColumn<QString>("logged");
        const QString wrongPassword = QStringLiteral("postgresql://postgres:Wr0ngPw@127.0.0.1:%1/postgres").arg(m_postgres.port());
        QTest::newRow("bad URI") << QStringLiteral("postgresql://postgres:Wr0ngPw@127.0.0.1:5432/db?nosuchoption=1")
                                 << int(Orvane::PointStore::StoreUnavailable) << QStringLiteral("invalid URI query parameter");
        QTest::newRow("refused password") << wrongPassword << int(Orvane::PointStore::NotConnected)
                                          << QStringLiteral("password authentication failed");
    }

    void refusedConnections()
    {
        QFETCH(QString, uri);
        QFETCH(int, connectResult);
        QFETCH(QString, logged);
        LogCapture log;
        DmsAccess dms(QStringLiteral("Sync"));
        QCOMPARE(dms.ConnectDms(uri, nullptr, true, 120000), connectResult);
        QTRY_VERIFY_WITH_TIMEOUT(log.count(Kyr::LogError, logged) > 0, 30000);
        QVERIFY(log.count(Kyr::LogError, QStringLiteral("postgres:***@127.0.0.1")) > 0);
        QCOMPARE(log.count(QStringLiteral("Wr0ngPw")), 0);
    }

    // An error the server returns for a batch (a point name it cannot store) is logged with the
    // server's text, counted, and reported by the commit barrier.
    void serverErrorReported()
    {
        QString error;
        QVERIFY2(m_postgres.createDatabase(QStringLiteral("refusing"), &error), qPrintable(error));
        const auto store = Orvane::PointStore::forConnection(m_postgres.uri(QStringLiteral("refusing")));
        QTRY_VERIFY_WITH_TIMEOUT(store->isLinkUp(), 30000);
        QVERIFY(store->waitUntilCommitted()); // the store's own first points stay apart
        LogCapture log;
        QCOMPARE(store->appendTrend(1700000000000, 1.5, 2, QStringLiteral("Bad") + QChar(0) + QStringLiteral("Name")), 0);
        QVERIFY(!store->waitUntilCommitted(&error));
        QVERIFY2(error.contains(QStringLiteral("0x00")), qPrintable(error));
        QCOMPARE(store->failedTransactions(), quint64(1));
        QCOMPARE(log.count(Kyr::LogError, QStringLiteral("0x00")), 1);
        QVERIFY(store->waitUntilCommitted());
    }

private:
    PostgresServer m_postgres;
    DovecotServer m_dovecot;
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestPgStore)
#include "tst_pgstore.moc"
