// A mailing from the window to a real SMTP server: Debian's aiosmtpd on loopback, each message
// taking a little time so that the window's pause, resume and abort act during the session.
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <map>
#include <vector>

#include "gui/gui_test_support.h"
#include "gui/program.h"

namespace tess::gui {

namespace {

// A test server script run by the system's interpreter (where Debian installs aiosmtpd): it
// prints its port on its first line and serves until its standard input closes.
class ServerProcess {
 public:
  ServerProcess(const QString& script, const QStringList& arguments) {
    process_.start("/usr/bin/python3", QStringList{script} + arguments);
    if (process_.waitForReadyRead(15000)) port_ = process_.readLine().trimmed().toInt();
  }
  ~ServerProcess() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished();
  }
  int port() const { return port_; }

 protected:
  QProcess process_;

 private:
  int port_ = 0;
};

// Debian's aiosmtpd, each message taking delaySeconds; it prints a line per recipient.
class SmtpSink : public ServerProcess {
 public:
  explicit SmtpSink(double delaySeconds)
      : ServerProcess(TESSALINE_SOURCE_DIR "/tests/gui/smtp_sink.py",
                      {QString::number(delaySeconds)}) {}
  // The messages received so far, by recipient.
  const std::map<QString, int>& Received() {
    while (process_.canReadLine()) {
      const QString line = QString::fromUtf8(process_.readLine()).trimmed();
      if (line.startsWith("RCPT ")) ++received_[line.mid(5)];
    }
    return received_;
  }
  int Total() {
    int total = 0;
    for (const auto& [address, count] : Received()) total += count;
    return total;
  }

 private:
  std::map<QString, int> received_;
};

// The misbehaving server of the integration tests, with its options; it keeps every message it
// accepts, one JSON line each, in the file record.
class FaultServer : public ServerProcess {
 public:
  FaultServer(const QString& record, const QStringList& options)
      : ServerProcess(TESSALINE_SOURCE_DIR "/tests/support/fault_smtp_server.py",
                      QStringList{"--record", record} + options),
        record_(record) {}
  // The recipients of each message kept, in order.
  std::vector<QStringList> Messages() const {
    std::vector<QStringList> messages;
    QFile file(record_);
    if (!file.open(QIODevice::ReadOnly)) return messages;
    while (!file.atEnd()) {
      const QJsonArray rcpt = QJsonDocument::fromJson(file.readLine()).object()["rcpt"].toArray();
      QStringList addresses;
      for (const QJsonValue& address : rcpt) addresses << address.toString();
      messages.push_back(addresses);
    }
    return messages;
  }

 private:
  QString record_;
};

std::string Addresses(int count) {
  std::string text = "Email;Prénom\n";
  for (int i = 1; i <= count; ++i) text += "ami" + std::to_string(i) + "@example.com;Zoé\n";
  return text;
}

}  // namespace

class RealServerTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { test::ResetScratchHome(); }

  void PauseResumeAndAbortFromTheWindow() {
    if (!QFile::exists("/usr/bin/python3")) QSKIP("no system Python for aiosmtpd");
    SmtpSink sink(0.05);
    QVERIFY2(sink.port() > 0, "aiosmtpd did not start (python3-aiosmtpd)");

    Program program;
    const int count = 30;
    // Personalised: one message per recipient.
    Prepare(program, count, "Bonjour {Prénom}", sink.port());
    if (QTest::currentTestFailed()) return;
    MainForm& window = program.window();
    Workspace& ws = program.ws();
    window.findChild<QCheckBox*>("EmailsDbUseCb")->setChecked(false);
    window.findChild<QRadioButton*>("SendRb")->click();

    // Paused after the first deliveries, the server hears nothing more until "Reprendre".
    int while_paused = -1;
    bool resumed = false;
    QTimer driver;
    connect(&driver, &QTimer::timeout, [&] {
      auto* pause = window.findChild<QPushButton*>("PauseBut");
      auto* resume = window.findChild<QPushButton*>("ResumeBut");
      if (while_paused < 0 && sink.Total() >= 3 && pause->isEnabled()) {
        pause->click();
        while_paused = -2;
      } else if (while_paused == -2 && resume->isVisible()) {
        QTimer::singleShot(200, [&] { while_paused = sink.Total(); });
        QTimer::singleShot(800, [&, resume] {
          QCOMPARE(sink.Total(), while_paused);
          resume->click();
          resumed = true;
        });
        while_paused = -3;
      }
    });
    driver.start(5);
    window.findChild<QPushButton*>("SendBut")->click();
    driver.stop();

    QVERIFY(resumed);
    QTRY_COMPARE(sink.Total(), count);
    for (const auto& [address, received] : sink.Received()) QCOMPARE(received, 1);
    QCOMPARE(window.findChild<QLabel*>("stSessionSent")->text(), QString("00030"));

    // "Interrompre" ends the next session before its end; the resume point is the last
    // delivered address.
    QTimer aborter;
    connect(&aborter, &QTimer::timeout, [&] {
      auto* abort = window.findChild<QPushButton*>("AbortBut");
      if (ws.Session().Counts.sent >= 2 && abort->isEnabled()) abort->click();
    });
    aborter.start(5);
    window.ShowMainPage(kSendPage);
    window.findChild<QRadioButton*>("SendRb")->click();
    window.findChild<QPushButton*>("SendBut")->click();
    aborter.stop();
    const int sent = ws.Session().Counts.sent;
    QVERIFY2(sent >= 2 && sent < count, std::to_string(sent).c_str());
    QCOMPARE(ws.project().ResumeAddress, "ami" + std::to_string(sent) + "@example.com");
  }

  void TooManyRecipientsFromTheWindowSendsTheRestInTheNextTransactions() {
    const QString record = QString::fromStdString(test::ScratchHome() + "kept.jsonl");
    FaultServer server(record, {"--max-rcpt", "5"});
    QVERIFY2(server.port() > 0, "the fault server did not start");
    Program program;
    const int count = 12;
    // The same message for all: quick mode, batches of up to 100.
    Prepare(program, count, "Nouvelles", server.port());
    if (QTest::currentTestFailed()) return;
    MainForm& window = program.window();
    window.findChild<QCheckBox*>("QuickCb")->setChecked(true);
    window.findChild<QRadioButton*>("SendRb")->click();
    window.findChild<QPushButton*>("SendBut")->click();

    QCOMPARE(window.findChild<QLabel*>("stSessionSent")->text(), QString("00012"));
    QCOMPARE(window.findChild<QLabel*>("stSessionError")->text(), QString("00000"));
    QCOMPARE(window.findChild<QLabel*>("stSessionDeferred")->text(), QString("00000"));
    std::map<QString, int> received;
    std::vector<int> sizes;
    for (const QStringList& message : server.Messages()) {
      sizes.push_back(message.size());
      for (const QString& address : message) ++received[address];
    }
    QCOMPARE(sizes, (std::vector<int>{5, 5, 2}));
    QCOMPARE(int(received.size()), count);
    for (const auto& [address, times] : received) QCOMPARE(times, 1);
  }

 private:
  // The window started with a saved project of count recipients and this subject, on the
  // sending page, its server 127.0.0.1:port.
  void Prepare(Program& program, int count, const std::string& subject, int port) {
    program.host().SetScriptedAnswer(
        [](const std::string&, const std::string&, int) { return mrOk; });
    program.Start({});
    QTRY_VERIFY(program.window().Started());
    Workspace& ws = program.ws();
    ws.settings().check_list = 0;
    ws.recipients().SetRecipientsFile(test::WriteScratchFile("docs/amis.txt", Addresses(count)),
                                      true, -1, -1);
    ws.header().Subject = subject;
    ws.project().TextBody = "Bonjour";
    QVERIFY(ws.SaveProjectAs(test::ScratchHome() + "docs/amis.mlg"));
    MainForm& window = program.window();
    window.ShowMainPage(kSendPage);
    window.findChild<QLineEdit*>("SmtpHostEdit")->setText(QString("127.0.0.1:%1").arg(port));
    window.findChild<QLineEdit*>("SmtpSenderEdit")->setText("moi@example.com");
  }
};

}  // namespace tess::gui

TESS_GUI_TEST_MAIN(tess::gui::RealServerTest)
#include "real_server_test.moc"
