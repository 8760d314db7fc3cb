// The sleep watcher on a private message bus of the test's own, where the
// test plays the login manager.
#include "ui/qt/sleep_watcher.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/debug_output.h"
#include "support/qt_test_app.h"
#include "support/child_process.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

namespace dui {
namespace {

using namespace std::chrono_literals;
// This process has no system bus, whatever the machine runs. libdbus reads
// the bus addresses once, at the first bus connection of the process (Qt may
// make one as the application starts), so this is set before any.
[[maybe_unused]] const int kNoSystemBus = setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/halvorn-system-bus", 1);

// Generous for a loaded machine; a passing run waits only as long as the bus takes.
constexpr int kSignalLimitMs = 10000;

// Another program on the bus: the login manager when it owns its name,
// anyone else when it does not.
class BusPeer {
 public:
  BusPeer(const std::string& address, const char* name)
      : name_(name), connection_(QDBusConnection::connectToBus(QString::fromStdString(address), name)) {}
  ~BusPeer() { QDBusConnection::disconnectFromBus(name_); }

  bool Connected() const { return connection_.isConnected(); }
  bool OwnLoginManagerName() { return connection_.registerService("org.freedesktop.login1"); }

  void Emit(const QVariant& argument, const QString& path = "/org/freedesktop/login1") {
    QDBusMessage signal = QDBusMessage::createSignal(path, "org.freedesktop.login1.Manager", "PrepareForSleep");
    signal << argument;
    ASSERT_TRUE(connection_.send(signal));
    // A round trip to the bus: everything sent before it has been routed.
    ASSERT_TRUE(connection_.interface()->isServiceRegistered("org.freedesktop.DBus").isValid());
  }

 private:
  QString name_;
  QDBusConnection connection_;
};

class SleepWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    ASSERT_FALSE(bus_.Address().empty()) << "no dbus-daemon to run (scripts/install-deps installs it)";
  }

  halvorn::test::PrivateBus bus_;
};

TEST_F(SleepWatcherTest, ReportsSleepAndResumeFromTheLoginManagerOnly) {
  // The watcher comes first: it must notice the login manager arriving.
  setenv(SleepWatcher::kBusVariable, bus_.Address().c_str(), 1);
  std::vector<bool> calls;
  std::optional<SleepWatcher> watcher;
  watcher.emplace([&](bool suspending) { calls.push_back(suspending); });
  unsetenv(SleepWatcher::kBusVariable);
  ASSERT_TRUE(watcher->IsConnected());

  BusPeer impostor(bus_.Address(), "impostor");
  BusPeer manager(bus_.Address(), "login-manager");
  ASSERT_TRUE(impostor.Connected() && manager.Connected());
  ASSERT_TRUE(manager.OwnLoginManagerName());

  // Each of these is routed before the real signals and must be dropped.
  impostor.Emit(true);                                      // not the login manager
  manager.Emit(QString("true"));                            // not a boolean
  manager.Emit(true, "/org/freedesktop/login1/user/self");  // another object
  manager.Emit(true);
  manager.Emit(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls.size() >= 2; }, kSignalLimitMs));
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));

  // A second watcher sees the next signal; the first, gone by then, does not.
  std::vector<bool> laterCalls;
  SleepWatcher later([&](bool suspending) { laterCalls.push_back(suspending); }, bus_.Address());
  ASSERT_TRUE(later.IsConnected());
  watcher.reset();
  manager.Emit(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !laterCalls.empty(); }, kSignalLimitMs));
  EXPECT_EQ(laterCalls, (std::vector<bool>{true}));
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(SleepWatcherTest, WithoutABusItSaysSoOnceAndStaysQuiet) {
  for (const std::string address : {"unix:path=/nonexistent/halvorn-bus", "not an address"}) {
    SCOPED_TRACE(address);
    halvorn::DebugCapture capture;
    SleepWatcher watcher([](bool) {}, address);
    EXPECT_FALSE(watcher.IsConnected());
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_TRUE(capture.Contains("sleep watcher: not connected to the bus at " + address));
  }
  // No system bus either (see kNoSystemBus): the bus watched when none is named.
  unsetenv(SleepWatcher::kBusVariable);
  halvorn::DebugCapture capture;
  SleepWatcher watcher([](bool) {});
  EXPECT_FALSE(watcher.IsConnected());
  EXPECT_EQ(capture.Lines().size(), 1u);
  EXPECT_TRUE(capture.Contains("sleep watcher: not connected to the system bus"));
}

}  // namespace
}  // namespace dui
