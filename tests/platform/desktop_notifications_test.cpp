// The desktop notification service: without a session bus the game falls
// back to recording; under a real session bus (dbus-run-session) a
// notification reaches the freedesktop service, played here by a small
// GDBus server that owns org.freedesktop.Notifications.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/notification_service.h"

namespace {

// Set by the parent run in the command it starts and inherited by the second run of this binary.
// The test looks only at whether it is present, not at its value.
constexpr const char* kChildFlag = "WATERSORT_DBUS_CHILD";

TEST(DesktopNotifications, WithoutASessionBusTheyAreRecorded) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The value is copied before unsetenv, because the pointer from getenv may not outlive a
    // change of the environment. After that, saved only answers whether there was a value to put
    // back.
    const std::string keep = saved ? saved : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    auto desktop = platform::ConnectDesktopNotifications("watersort-test");
    EXPECT_FALSE(desktop.ok());
    auto service = platform::DesktopOrRecordingNotifications("watersort-test");
    EXPECT_STREQ(service->Name(), "recording");
    if (saved)
        setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
}

// ---- the child run, under dbus-run-session ----

const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetServerInformation">
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
    </method>
    <method name="GetCapabilities"><arg direction="out" type="as"/></method>
    <method name="Notify">
      <arg direction="in" type="s"/><arg direction="in" type="u"/>
      <arg direction="in" type="s"/><arg direction="in" type="s"/>
      <arg direction="in" type="s"/><arg direction="in" type="as"/>
      <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/>
      <arg direction="out" type="u"/>
    </method>
    <method name="CloseNotification"><arg direction="in" type="u"/></method>
  </interface>
</node>)";

// Shared by the test thread and the thread that runs Serve. The lock guards notified and closed;
// owned is atomic because the test polls it without the lock.
struct FakeServer {
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> notified;  // summary, body
    int closed = 0;
    std::atomic<bool> owned{false};
    GMainLoop* loop = nullptr;
};

// Runs on the Serve thread, from its main loop. Each branch must answer the invocation exactly
// once: a call left unanswered keeps the caller waiting until its timeout, and answering also
// gives up the invocation.
void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
            GVariant* params, GDBusMethodInvocation* call, gpointer data) {
    auto* s = static_cast<FakeServer*>(data);
    const std::string m = method;
    if (m == "GetServerInformation") {
        g_dbus_method_invocation_return_value(
            call, g_variant_new("(ssss)", "fake", "watersort", "1.0", "1.2"));
    } else if (m == "GetCapabilities") {
        // The null at the end is required: "^as" reads the array until it meets one.
        const gchar* caps[] = {"body", nullptr};
        g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
    } else if (m == "Notify") {
        const gchar *summary = nullptr, *body = nullptr;
        // Arguments count from 0, so with the signature s, u, s, s, s the summary is number 3 and
        // the body number 4. "&s" borrows the text from params, and emplace_back then makes the
        // copies that outlive this call.
        g_variant_get_child(params, 3, "&s", &summary);
        g_variant_get_child(params, 4, "&s", &body);
        std::lock_guard<std::mutex> g(s->lock);
        s->notified.emplace_back(summary, body);
        // The id is the list's size after the insert, so the first notification gets 1 and 0 is
        // never handed out.
        g_dbus_method_invocation_return_value(
            call, g_variant_new("(u)", static_cast<guint32>(s->notified.size())));
    } else {
        // CloseNotification is the one method left, since GDBus itself refuses calls that the
        // introspection XML does not declare.
        std::lock_guard<std::mutex> g(s->lock);
        ++s->closed;
        // A null value sends an empty reply, which fits a method with no out arguments.
        g_dbus_method_invocation_return_value(call, nullptr);
    }
}

void Serve(FakeServer* s) {
    GMainContext* ctx = g_main_context_new();
    // GDBus delivers an object's calls to the context that was the thread's default when the
    // object was registered. This must therefore come before the registration, and the loop below
    // must run on the same context.
    g_main_context_push_thread_default(ctx);
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // A connection of its own, not the process-wide one that g_bus_get shares, so the server and
    // the client under test do not meet on one connection. The message bus flag makes GDBus do the
    // Hello exchange that a bus expects first.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (bus == nullptr) {
        ADD_FAILURE() << "no bus: " << (error ? error->message : "?");
        return;
    }
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
    // Registered before the name is requested, so a client that finds an owner for the name also
    // finds the object behind it.
    g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0],
                                      &vtable, s, nullptr, nullptr);
    GVariant* r = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, &error);
    if (r != nullptr)
        g_variant_unref(r);
    s->owned = true;
    s->loop = g_main_loop_new(ctx, FALSE);
    // Blocks until the test quits the loop; the cleanup after it runs on this same thread, as
    // popping the thread's default context requires.
    g_main_loop_run(s->loop);
    g_main_loop_unref(s->loop);
    g_dbus_node_info_unref(info);
    g_object_unref(bus);
    g_main_context_pop_thread_default(ctx);
    g_main_context_unref(ctx);
}

TEST(DesktopNotifications, UnderASessionBusOneReachesTheService) {
    if (std::getenv(kChildFlag) == nullptr) {
        // The parent: the same test again, inside a session bus of its own.
        if (std::system("command -v dbus-run-session >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "dbus-run-session is missing (Debian package dbus-daemon; "
                            "scripts/install-deps.sh installs it)";
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // The filter matches just this test, so the child's exit status is its result alone. The
        // child's output is thrown away, which is why the failure message carries the command.
        const std::string cmd = std::string(kChildFlag) + "=1 dbus-run-session -- '" + self +
                                "' --gtest_filter=DesktopNotifications.UnderASessionBus* "
                                ">/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << "the run under dbus-run-session failed: " << cmd;
        return;
    }
    FakeServer server;
    std::thread t(Serve, &server);
    // Waits at most 200 times 10 ms, about 2 s, for the server thread to get ready.
    for (int i = 0; i < 200 && !server.owned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(server.owned);
    {
        auto desktop = platform::ConnectDesktopNotifications("watersort-test");
        ASSERT_TRUE(desktop.ok()) << desktop.error();
        EXPECT_STREQ((*desktop)->Name(), "desktop");
        auto shown =
            (*desktop)->Show({"Puzzle of the Day! \xF0\x9F\x8C\x9E ", "Body", "channel_id"});
        EXPECT_TRUE(shown.ok()) << shown.error();
        (*desktop)->CancelAllDisplayed();
    }
    // Gives the server thread time to take the close call off the bus; one still waiting when the
    // loop quits would not be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_main_loop_quit(server.loop);
    t.join();
    std::lock_guard<std::mutex> g(server.lock);
    ASSERT_EQ(server.notified.size(), 1u);
    EXPECT_EQ(server.notified[0].first, "Puzzle of the Day! \xF0\x9F\x8C\x9E ");
    EXPECT_EQ(server.notified[0].second, "Body");
    EXPECT_EQ(server.closed, 1) << "taken back at a resume";
}

}  // namespace
