#include "ui/qt/sleep_watcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QObject>
#include <atomic>
#include <cstdlib>

#include "platform/debug_output.h"

namespace dui {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");

std::atomic<int> connectionCount{0};

}  // namespace

// The bus delivers signals to a slot of a QObject, queued to the thread the
// object lives in: the main thread, where the watcher is made.
class SleepSignalReceiver : public QObject {
  Q_OBJECT

 public:
  SleepSignalReceiver(QDBusConnection connection, SleepWatcher::Callback onSleep)
      : connection_(std::move(connection)), onSleep_(std::move(onSleep)) {}

  // Only signals sent by the login manager's own connection arrive here, and
  // only with the one boolean argument the slot takes.
  bool Subscribe() {
    return connection_.connect(kService, kPath, kInterface, kSignal, this, SLOT(PrepareForSleep(bool)));
  }
  void Unsubscribe() { connection_.disconnect(kService, kPath, kInterface, kSignal, this, SLOT(PrepareForSleep(bool))); }

 public Q_SLOTS:
  void PrepareForSleep(bool start) {
    if (onSleep_) onSleep_(start);
  }

 private:
  QDBusConnection connection_;
  SleepWatcher::Callback onSleep_;
};

SleepWatcher::SleepWatcher(Callback onSleep) {
  const char* address = std::getenv(kBusVariable);
  Connect(std::move(onSleep), address ? address : "");
}

SleepWatcher::SleepWatcher(Callback onSleep, const std::string& busAddress) {
  Connect(std::move(onSleep), busAddress);
}

SleepWatcher::~SleepWatcher() {
  if (receiver_) receiver_->Unsubscribe();
  // Deleting the receiver drops any signal still queued for it.
  receiver_.reset();
  if (!connectionName_.empty()) QDBusConnection::disconnectFromBus(QString::fromStdString(connectionName_));
}

void SleepWatcher::Connect(Callback onSleep, const std::string& busAddress) {
  const std::string busName = busAddress.empty() ? "the system bus" : "the bus at " + busAddress;
  const auto notWatched = [&](const QDBusError& error, const char* otherwise) {
    const std::string reason =
        error.isValid() ? (error.name() + ": " + error.message()).toStdString() : std::string(otherwise);
    halvorn::DebugOutput("sleep watcher: not connected to " + busName + " (" + reason +
                         "); the system is taken as always awake");
  };
  if (!QCoreApplication::instance()) {
    notWatched(QDBusError(), "no application object");
    return;
  }

  if (!busAddress.empty()) connectionName_ = "halvorn-sleep-watcher-" + std::to_string(++connectionCount);
  QDBusConnection connection =
      busAddress.empty()
          ? QDBusConnection::systemBus()
          : QDBusConnection::connectToBus(QString::fromStdString(busAddress), QString::fromStdString(connectionName_));
  if (!connection.isConnected()) {
    notWatched(connection.lastError(), "no bus");
    return;
  }
  auto receiver = std::make_unique<SleepSignalReceiver>(connection, std::move(onSleep));
  if (!receiver->Subscribe()) {
    notWatched(connection.lastError(), "the signal was refused");
    return;
  }
  receiver_ = std::move(receiver);
}

}  // namespace dui

#include "sleep_watcher.moc"
