// The facilities and the framework's window and app commands through the
// command path, on the headless backend's recording services.
#include <gtest/gtest.h>

#include "context/capability.hpp"
#include "framework/core/facilities.hpp"
#include "framework/headless/headless.hpp"

namespace qv::fw {
namespace {

// Sends facility and window commands through App::handle_invoke on a headless backend, then checks
// both the reply and what the backend's fakes recorded. FacilitiesTest::build assembles an app
// with two windows and five facilities; after that invoke sends a command as a page would, and
// listen subscribes to events whose deliveries messages reads back. The helpers share the app, the
// raw headless pointer and the callback counter in the fixture, so build has to run before them.
// Failures are injected by name, and the tests compare the error text a page would get. The
// command-line link rule is tested without an app, by calling command_line_link directly.
struct Answer {
  // Set only by the responder, so a command that drops its reply can be told apart from one that
  // replied with an error.
  bool answered = false;
  bool ok = false;
  // Holds the result when ok is true and the error when it is false, which is why refusals below
  // are compared as strings.
  Json value;
};

// Tests call build themselves instead of relying on SetUp, because argv and another_running differ
// between them and decide what happens at start.
class FacilitiesTest : public ::testing::Test {
 protected:
  // Has to return void, since ASSERT_TRUE leaves the function with a bare return.
  void build(std::vector<std::string> argv = {"/opt/quorvel/quorvel"}, bool another_running = false) {
    Context context;
    context.product_name = "Quorvel";
    context.identifier = "com.vomo.quorvel.beta";
    context.package.name = "Quorvel";
    // plugin:app|version answers these three numbers as "0.1.5".
    context.package.version = {0, 1, 5, "", ""};
    WindowConfig main;
    main.label = "main";
    main.url = "index.html";
    // A copy that differs only in its label, so different answers for the two windows come from
    // the label alone: plugin:window|show works when main calls it and is refused when other does.
    WindowConfig other = main;
    other.label = "other";
    context.windows = {main, other};
    context.plugins = {{"deep-link", {{"desktop", {{"schemes", {"quorvel"}}}}}}};
    // The permission check runs in front of the commands, which is why some tests expect "not
    // allowed by ACL" and others "not found".
    context.access_check = ctx::is_command_allowed;
    auto builder = Builder::default_builder();
    // The five calls stand in the order that NoRunningProcessMeansANormalStartThatAccepts expects
    // from facility_order().
    builder.facility(std::make_unique<DeepLinkFacility>());
    builder.facility(std::make_unique<NotificationFacility>());
    builder.facility(std::make_unique<GlobalShortcutFacility>());
    // These arguments end up in the autostart entry, where the autostart test reads them back as
    // entry->args.
    builder.facility(std::make_unique<AutostartFacility>(std::vector<std::string>{"--hidden"}));
    builder.facility(std::make_unique<UpdaterFacility>());
    // Counts the close request and prevents it, so plugin:window|close takes close_requests from 0
    // to 1 and leaves the window undestroyed.
    builder.on_window_event([this](Window&, WindowEvent& event) {
      if (event.kind == WindowEvent::Kind::CloseRequested) {
        ++close_requests;
        event.prevent_close();
      }
    });
    auto backend = std::make_unique<headless::HeadlessBackend>();
    // Has to be set before builder.build, because the hand-over is attempted during the build:
    // tests read handed_over() right after it.
    backend->fake_instances().another_running = another_running;
    // Taken before the move below, after which the unique_ptr is null. A second build in the same
    // test points this at the new backend.
    headless = backend.get();
    ProcessInfo process;
    process.argv = std::move(argv);
    // The autostart test expects this path as the program of its entry.
    process.exe_path = "/opt/quorvel/quorvel";
    auto built = builder.build(std::move(backend), std::move(context), process);
    ASSERT_TRUE(built.ok()) << built.error().message;
    app = std::move(built.value());
  }

  // Sends the command as the page in the given window would. The reply has to arrive before
  // handle_invoke returns, because the answer is copied right after it; a command that has not
  // answered by then fails the expectation and comes back with ok false.
  Answer invoke(const std::string& command, Json args = Json::object(), std::string label = "main") {
    // Shared with the responder's lambda, so a reply that arrives after invoke has returned still
    // writes to live memory.
    auto answer = std::make_shared<Answer>();
    Invocation inv;
    inv.command = command;
    inv.args = std::move(args);
    inv.window_label = std::move(label);
    inv.origin = headless::kOrigin;
    inv.responder = std::make_shared<Responder>([answer](bool ok, Json value) {
      *answer = {true, ok, std::move(value)};
    });
    app->handle_invoke(std::move(inv));
    EXPECT_TRUE(answer->answered) << command << " was never answered";
    return *answer;
  }

  // Picks the messages for one callback id out of everything the window's page was sent, in order.
  // Reading does not clear the log, so counts add up over a test: a size that is still 1 later on
  // means nothing new came.
  std::vector<Json> messages(std::uint64_t callback, const std::string& label = "main") {
    std::vector<Json> out;
    for (const auto& m : headless->headless_window(label)->page_messages())
      if (m.callback_id == callback) out.push_back(m.payload);
    return out;
  }

  // Listens like the page does and gives the callback id the events arrive at.
  std::uint64_t listen(const std::string& event, Json target = {{"kind", "Any"}}) {
    // Ids start at 100, away from the small handler numbers such as 1, 5 and 9 that tests choose
    // by hand, so the two kinds do not mix in messages.
    const std::uint64_t callback = next_callback++;
    auto answer = invoke("plugin:event|listen", {{"event", event}, {"target", target}, {"handler", callback}});
    EXPECT_TRUE(answer.ok) << answer.value;
    return callback;
  }

  std::unique_ptr<App> app;
  // Not owned here, and null until build has run.
  headless::HeadlessBackend* headless = nullptr;
  int close_requests = 0;
  std::uint64_t next_callback = 100;
};

// ---- deep link ----

TEST(DeepLinkRuleTest, OnlyASingleLinkOfAConfiguredSchemeCounts) {
  const std::vector<std::string> schemes = {"quorvel"};
  // The rejected rows include near misses: a scheme that merely starts with quorvel, a space
  // inside the link, an option before or after it, and an argv that is empty or holds just the
  // program name.
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{"q", "quorvel://invite/abc"}, "quorvel://invite/abc"},
      {{"q", "QUORVEL://auth?code=x"}, "QUORVEL://auth?code=x"},
      {{"q", "quorvel:"}, "quorvel:"},
      {{"q", "https://x.y/"}, std::nullopt},
      {{"q", "quorvel-app://localhost/"}, std::nullopt},
      {{"q", "--hidden", "quorvel://invite/abc"}, std::nullopt},
      {{"q", "quorvel://invite/abc", "--hidden"}, std::nullopt},
      {{"q", "not a url"}, std::nullopt},
      {{"q", "quorvel://invite/a b"}, std::nullopt},
      {{"q", "--hidden"}, std::nullopt},
      {{"q"}, std::nullopt},
      {{}, std::nullopt},
  };
  // The argument count helps to find the failing row: 3 means one of the two rows with --hidden
  // beside the link.
  for (const auto& [argv, link] : cases) EXPECT_EQ(command_line_link(argv, schemes), link) << argv.size();
}

// The second start puts --hidden before the link, which makes three arguments and fails the
// single-link rule, so the answer is a successful null and not an error.
TEST_F(FacilitiesTest, GetCurrentAnswersTheStartLinkOrNull) {
  build({"/opt/quorvel/quorvel", "quorvel://invite/abc"});
  EXPECT_EQ(invoke("plugin:deep-link|get_current").value, Json::parse(R"(["quorvel://invite/abc"])"));
  // The first app is gone before a second one is built into the same fixture.
  app.reset();
  build({"/opt/quorvel/quorvel", "--hidden", "quorvel://invite/abc"});
  auto none = invoke("plugin:deep-link|get_current");
  EXPECT_TRUE(none.ok);
  EXPECT_TRUE(none.value.is_null());
  EXPECT_EQ(invoke("plugin:deep-link|register").value, "Command plugin:deep-link|register not allowed by ACL");
}

// A later start is followed from its argv to both of its effects: the main window comes forward,
// and the link reaches the page as an event.
TEST_F(FacilitiesTest, ALaterStartHandsItsLinkToTheRunningProcess) {
  build();
  EXPECT_TRUE(headless->fake_instances().accepting());
  auto window = headless->headless_window("main");
  // Hidden and minimized first, so that the visible and minimized checks after the arrival prove a
  // change.
  ASSERT_TRUE(window->hide());
  ASSERT_TRUE(window->minimize());
  const auto callback = listen(kDeepLinkNewUrlEvent);

  // Plays the second process: the whole argv arrives, program path included, and the link is taken
  // out of it on this side.
  headless->fake_instances().arrive({"/opt/quorvel/quorvel", "quorvel://auth?code=123"});
  EXPECT_TRUE(window->visible);
  EXPECT_FALSE(window->minimized);
  EXPECT_TRUE(window->focused);
  auto heard = messages(callback);
  ASSERT_EQ(heard.size(), 1u);
  // The link comes as an array inside the event's payload, the same shape get_current answers
  // with.
  EXPECT_EQ(heard[0]["payload"], Json::parse(R"(["quorvel://auth?code=123"])"));
  // get_current keeps the start link: a reload must not replay a handed-over code.
  EXPECT_TRUE(invoke("plugin:deep-link|get_current").value.is_null());

  // A plain second start only brings the window forward.
  ASSERT_TRUE(window->hide());
  headless->fake_instances().arrive({"/opt/quorvel/quorvel"});
  EXPECT_TRUE(window->visible);
  // Still the one message from the earlier link, so a start without a link sends no event.
  EXPECT_EQ(messages(callback).size(), 1u);
}

// When the other process takes the arguments, this one must not accept later starts itself. The
// program path is handed over too, because the link rule counts it as the first argument.
TEST_F(FacilitiesTest, AStartWhileAnotherRunsHandsOverInsteadOfAccepting) {
  build({"/opt/quorvel/quorvel", "quorvel://invite/abc"}, /*another_running=*/true);
  EXPECT_EQ(headless->fake_instances().handed_over(),
            (std::vector<std::vector<std::string>>{{"/opt/quorvel/quorvel", "quorvel://invite/abc"}}));
  EXPECT_FALSE(headless->fake_instances().accepting());
}

TEST_F(FacilitiesTest, NoRunningProcessMeansANormalStartThatAccepts) {
  build({"/opt/quorvel/quorvel", "quorvel://invite/abc"});
  // The hand-over is tried although nobody is there to take it, so its argv is recorded; accepting
  // begins because the attempt failed.
  EXPECT_EQ(headless->fake_instances().handed_over().size(), 1u);
  EXPECT_TRUE(headless->fake_instances().accepting());
  EXPECT_EQ(app->facility_order(),
            (std::vector<std::string>{"deep-link", "notification", "global-shortcut", "autostart", "updater"}));
}

// ---- notifications ----

TEST_F(FacilitiesTest, PermissionFollowsTheServer) {
  build();
  EXPECT_EQ(invoke("plugin:notification|is_permission_granted").value, true);
  EXPECT_EQ(invoke("plugin:notification|request_permission").value, "granted");
  // The same two commands answered true and "granted" before, so the change shows that the server
  // is asked again and the first answer is not kept.
  headless->failures().fail("notifications.server");
  EXPECT_EQ(invoke("plugin:notification|is_permission_granted").value, false);
  EXPECT_EQ(invoke("plugin:notification|request_permission").value, "denied");
}

// Posts the same options twice, to a server that reads markup and to one that does not, so a
// difference between the two bodies comes from that setting alone.
TEST_F(FacilitiesTest, NotifyPostsTitleAndBodyEscapedWhereTheServerReadsMarkup) {
  build();
  auto& fake = headless->fake_notifications();
  Json options = {{"title", "Ada · Quorvel"}, {"body", "#general: <b>5 > 3</b> & 'x'"}, {"autoCancel", true}};
  ASSERT_TRUE(invoke("plugin:notification|notify", {{"options", options}}).ok);
  // Changed while the app runs, so body_markup has to be read at the time of each notify and not
  // once at start.
  fake.info.body_markup = false;
  ASSERT_TRUE(invoke("plugin:notification|notify", {{"options", options}}).ok);
  auto shown = fake.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].app_name, "Quorvel");
  EXPECT_EQ(shown[0].title, "Ada · Quorvel");
  // Escaping happens once: the ampersand that begins an entity is not escaped again, while the
  // lone one in the text is.
  EXPECT_EQ(shown[0].body, "#general: &lt;b&gt;5 &gt; 3&lt;/b&gt; &amp; &apos;x&apos;");
  EXPECT_EQ(shown[1].body, "#general: <b>5 > 3</b> & 'x'");
  // The options name no actionTypeId, so there is nothing to make buttons from.
  EXPECT_TRUE(shown[0].buttons.empty());
  EXPECT_FALSE(shown[0].resident);
}

TEST_F(FacilitiesTest, NotifyRefusesBadOptionsAndPassesServerFailuresOn) {
  build();
  // In turn: not an object, no title, a title that is a number, and a body that is a number.
  for (const Json& options : {Json("text"), Json::object(), Json({{"title", 5}}), Json({{"title", "t"}, {"body", 1}})}) {
    auto answer = invoke("plugin:notification|notify", {{"options", options}});
    EXPECT_FALSE(answer.ok) << options;
    EXPECT_NE(answer.value.get<std::string>().find("invalid args `options`"), std::string::npos) << answer.value;
  }
  EXPECT_FALSE(invoke("plugin:notification|notify").ok);
  // From here on the arguments are fine and the server refuses, so its own message comes back
  // without the "invalid args" wording.
  headless->failures().fail("notifications.show");
  auto refused = invoke("plugin:notification|notify", {{"options", {{"title", "t"}}}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "injected failure: notifications.show");
  // Covers both kinds of refusal: neither the bad options nor the failed post left a notification
  // behind.
  EXPECT_TRUE(headless->fake_notifications().shown().empty());
}

// Follows an action the whole way: types registered under an id, a notification naming that id, a
// press on its button, and a message on channel 9.
TEST_F(FacilitiesTest, AnActionOfOurNotificationReachesTheListenersChannel) {
  build();
  auto& fake = headless->fake_notifications();
  ASSERT_TRUE(invoke("plugin:notification|register_action_types",
                     {{"types", Json::parse(R"([{"id":"quorvel-notification-actions","actions":[
                        {"id":"open-notification","title":"Aç","foreground":true}]}])")}})
                  .ok);
  // The handler is a channel object here and a bare number in the reload test below. Both forms
  // are accepted, and the number in them is the callback id to read messages by.
  ASSERT_TRUE(invoke("plugin:notification|register_listener", {{"event", "actionPerformed"}, {"handler", Json{{"$channel", 9}}}}).ok);
  Json options = Json::parse(R"({"title":"t","body":"b","autoCancel":true,
      "extra":{"kind":"notification","notificationId":"n1"},"actionTypeId":"quorvel-notification-actions"})");
  ASSERT_TRUE(invoke("plugin:notification|notify", {{"options", options}}).ok);
  const auto shown = fake.shown();
  ASSERT_EQ(shown.size(), 1u);
  // One declared action gives two buttons: because it is a foreground action, a "default" entry
  // for clicks on the notification itself is put in front of it.
  ASSERT_EQ(shown[0].buttons.size(), 2u);
  EXPECT_EQ(shown[0].buttons[0].key, "default");
  EXPECT_EQ(shown[0].buttons[1].key, "open-notification");
  EXPECT_EQ(shown[0].buttons[1].label, "Aç");

  const std::uint32_t id = fake.last_id();
  fake.invoke_action(id, "open-notification");
  fake.invoke_action(id + 1, "open-notification");  // not ours
  fake.invoke_action(id, "default");                 // a click on the notification itself
  auto heard = messages(9);
  // Three actions were invoked but two messages arrive, because the one with id + 1 belongs to no
  // notification of this app.
  ASSERT_EQ(heard.size(), 2u);
  // The payload is the options object as the page sent it, so its listener can read extra without
  // keeping a record of its own.
  EXPECT_EQ(heard[0], Json({{"actionId", "open-notification"}, {"id", id}, {"payload", options}}));
  // A click on the notification is reported under the id of the foreground action and not as
  // "default".
  EXPECT_EQ(heard[1]["actionId"], "open-notification");
  EXPECT_EQ(heard[0]["payload"]["extra"]["notificationId"], "n1");

  // Once closed, the notification is forgotten.
  fake.close(id);
  fake.invoke_action(id, "open-notification");
  EXPECT_EQ(messages(9).size(), 2u);
}

TEST_F(FacilitiesTest, ActionTypesNeedAServerThatShowsActions) {
  build();
  auto& fake = headless->fake_notifications();
  // A server without actions makes registering types an error the page can see, while a notify
  // that names a type still succeeds.
  fake.info.actions = false;
  Json types = Json::parse(R"([{"id":"t","actions":[{"id":"a","title":"A","foreground":true}]}])");
  auto refused = invoke("plugin:notification|register_action_types", {{"types", types}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "the notification server shows no actions");
  // Then notifications go out without buttons.
  ASSERT_TRUE(invoke("plugin:notification|notify", {{"options", {{"title", "t"}, {"actionTypeId", "t"}}}}).ok);
  EXPECT_TRUE(fake.shown().back().buttons.empty());
  EXPECT_FALSE(invoke("plugin:notification|register_action_types", {{"types", Json::parse(R"([{"id":"t"}])")}}).ok);
}

// Callback ids belong to the page that registered them, so a reload has to cut them off from
// notifications posted earlier.
TEST_F(FacilitiesTest, ListenersOfAReloadedPageHearNothingMore) {
  build();
  auto& fake = headless->fake_notifications();
  ASSERT_TRUE(invoke("plugin:notification|register_action_types",
                     {{"types", Json::parse(R"([{"id":"t","actions":[{"id":"a","title":"A"}]}])")}}).ok);
  ASSERT_TRUE(invoke("plugin:notification|register_listener", {{"event", "actionPerformed"}, {"handler", 3}}).ok);
  ASSERT_TRUE(invoke("plugin:notification|notify", {{"options", {{"title", "t"}, {"actionTypeId", "t"}}}}).ok);
  // No foreground action, so no click target.
  EXPECT_EQ(fake.shown().back().buttons.size(), 1u);
  app->page_reloaded("main");
  // Presses a button on the notification posted before the reload, whose listener on callback 3
  // went away with the old page.
  fake.invoke_action(fake.last_id(), "a");
  EXPECT_TRUE(messages(3).empty());
  // An unknown event name is refused, so the page does not wait on a listener that could not fire.
  auto unknown = invoke("plugin:notification|register_listener", {{"event", "somethingElse"}, {"handler", 3}});
  EXPECT_FALSE(unknown.ok);
}

// ---- global shortcut ----

TEST_F(FacilitiesTest, RegisterReportsPressAndReleaseOnTheChannel) {
  build();
  auto& fake = headless->fake_shortcuts();
  EXPECT_TRUE(app->facility<GlobalShortcutFacility>()->registered_shortcuts().empty());
  EXPECT_EQ(invoke("plugin:global-shortcut|is_registered", {{"shortcut", "Alt+Shift+V"}}).value, false);
  ASSERT_TRUE(invoke("plugin:global-shortcut|register", {{"shortcuts", {"Alt+Shift+V"}}, {"handler", Json{{"$channel", 5}}}}).ok);
  EXPECT_EQ(fake.grabbed(), std::vector<std::string>{"Alt+Shift+V"});
  EXPECT_EQ(invoke("plugin:global-shortcut|is_registered", {{"shortcut", "Alt+Shift+V"}}).value, true);
  // The lookup ignores case and the order of modifiers, so this spelling finds the shortcut
  // registered as Alt+Shift+V.
  EXPECT_EQ(invoke("plugin:global-shortcut|is_registered", {{"shortcut", "shift+alt+v"}}).value, true);

  fake.key("Alt+Shift+V", ShortcutState::Pressed);
  fake.key("Alt+Shift+V", ShortcutState::Pressed);  // a held key repeating
  fake.key("Alt+Shift+V", ShortcutState::Released);
  // Three key events give two messages: the second press is dropped because no release came in
  // between.
  EXPECT_EQ(messages(5), (std::vector<Json>{{{"shortcut", "Alt+Shift+V"}, {"state", "Pressed"}},
                                            {{"shortcut", "Alt+Shift+V"}, {"state", "Released"}}}));

  ASSERT_TRUE(invoke("plugin:global-shortcut|unregister", {{"shortcuts", {"Alt+Shift+V"}}}).ok);
  EXPECT_TRUE(fake.grabbed().empty());
  EXPECT_EQ(invoke("plugin:global-shortcut|is_registered", {{"shortcut", "Alt+Shift+V"}}).value, false);
  // Unregistering a shortcut that is already gone succeeds, so a page can clean up twice without
  // an error.
  EXPECT_TRUE(invoke("plugin:global-shortcut|unregister", {{"shortcuts", {"Alt+Shift+V"}}}).ok);
}

TEST_F(FacilitiesTest, ARefusedGrabFailsTheWholeRegistration) {
  build();
  auto& fake = headless->fake_shortcuts();
  // The failure is tied to one shortcut, so Alt+Shift+A is grabbed before Alt+Shift+B is refused
  // and there is something to undo.
  headless->failures().fail("shortcuts.grab:Alt+Shift+B");
  auto refused = invoke("plugin:global-shortcut|register", {{"shortcuts", {"Alt+Shift+A", "Alt+Shift+B"}}, {"handler", 1}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "Failed to register shortcut \"Alt+Shift+B\": injected failure: grab Alt+Shift+B");
  EXPECT_TRUE(fake.grabbed().empty());
  // The last step is the rollback. Without it Alt+Shift+A would stay grabbed after a call that
  // reported failure.
  EXPECT_EQ(fake.operations(),
            (std::vector<std::string>{"grab:Alt+Shift+A", "grab:Alt+Shift+B", "release:Alt+Shift+A"}));
  EXPECT_EQ(invoke("plugin:global-shortcut|is_registered", {{"shortcut", "Alt+Shift+A"}}).value, false);
}

TEST_F(FacilitiesTest, ShortcutArgumentsAreChecked) {
  build();
  // In order: shortcuts is not a list, a modifier without a key, no handler, a number in the list,
  // and modifiers alone.
  const std::pair<const char*, Json> cases[] = {
      {"plugin:global-shortcut|register", {{"shortcuts", "Alt+V"}, {"handler", 1}}},
      {"plugin:global-shortcut|register", {{"shortcuts", {"Alt+"}}, {"handler", 1}}},
      {"plugin:global-shortcut|register", {{"shortcuts", {"Alt+V"}}}},
      {"plugin:global-shortcut|unregister", {{"shortcuts", {1}}}},
      {"plugin:global-shortcut|is_registered", {{"shortcut", "Alt+Shift"}}},
  };
  for (const auto& [command, args] : cases) {
    auto answer = invoke(command, args);
    EXPECT_FALSE(answer.ok) << command << " " << args;
    EXPECT_NE(answer.value.get<std::string>().find("invalid args"), std::string::npos) << answer.value;
  }
  // Arguments are checked before the service is touched, so not even a grab that is released again
  // may show up.
  EXPECT_TRUE(headless->fake_shortcuts().operations().empty());
  // These arguments are in order, so the refusal comes from the permission check and not from
  // parsing.
  EXPECT_EQ(invoke("plugin:global-shortcut|register_all", {{"shortcuts", {"F8"}}, {"handler", 1}}).value,
            "Command plugin:global-shortcut|register_all not allowed by ACL");
}

TEST_F(FacilitiesTest, RegisteringAgainMovesTheShortcutToTheNewChannel) {
  build();
  auto& fake = headless->fake_shortcuts();
  ASSERT_TRUE(invoke("plugin:global-shortcut|register", {{"shortcuts", {"F8"}}, {"handler", 1}}).ok);
  // "f8" names the same shortcut as "F8", so this replaces channel 1 by channel 2 and does not add
  // a second shortcut.
  ASSERT_TRUE(invoke("plugin:global-shortcut|register", {{"shortcuts", {"f8"}}, {"handler", 2}}).ok);
  fake.key("F8", ShortcutState::Pressed);
  EXPECT_TRUE(messages(1).empty());
  // The message carries the spelling of the latest registration, "f8", although the grab was made
  // as "F8".
  EXPECT_EQ(messages(2), std::vector<Json>{Json({{"shortcut", "f8"}, {"state", "Pressed"}})});
  // One grab for two registrations: the key stays held while its channel changes, so there is no
  // moment in which another application could take it.
  EXPECT_EQ(fake.operations(), std::vector<std::string>{"grab:F8"});
}

TEST_F(FacilitiesTest, AReloadedPageGivesItsShortcutsBack) {
  build();
  ASSERT_TRUE(invoke("plugin:global-shortcut|register", {{"shortcuts", {"Alt+Shift+V"}}, {"handler", 1}}).ok);
  // The channel went away with the old page, so the key is released and does not stay grabbed with
  // nobody to hear it.
  app->page_reloaded("main");
  EXPECT_TRUE(headless->fake_shortcuts().grabbed().empty());
  EXPECT_EQ(invoke("plugin:global-shortcut|is_registered", {{"shortcut", "Alt+Shift+V"}}).value, false);
}

// ---- start at sign-in ----

TEST_F(FacilitiesTest, AutostartEnablesTheHiddenStartAndDisablesIt) {
  build();
  auto& fake = headless->fake_autostart();
  EXPECT_EQ(invoke("plugin:autostart|is_enabled").value, false);
  ASSERT_TRUE(invoke("plugin:autostart|enable").ok);
  // The entry is looked up by the identifier; the product name is only carried inside it.
  auto entry = fake.entry("com.vomo.quorvel.beta");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->program, "/opt/quorvel/quorvel");
  // Comes from the facility's constructor argument in build and not from the running process,
  // which was started without --hidden.
  EXPECT_EQ(entry->args, std::vector<std::string>{"--hidden"});
  EXPECT_EQ(entry->name, "Quorvel");
  EXPECT_EQ(invoke("plugin:autostart|is_enabled").value, true);
  ASSERT_TRUE(invoke("plugin:autostart|disable").ok);
  EXPECT_EQ(invoke("plugin:autostart|is_enabled").value, false);

  headless->failures().fail("autostart.enable");
  auto refused = invoke("plugin:autostart|enable");
  EXPECT_FALSE(refused.ok);
  // The service's error text reaches the page unchanged.
  EXPECT_EQ(refused.value, "injected failure: autostart.enable");
}

// ---- window and app commands ----

TEST_F(FacilitiesTest, WindowCommandsActOnTheLabelledWindow) {
  build();
  auto window = headless->headless_window("main");
  // Set by hand, because the first row expects is_focused to answer true.
  window->focused = true;
  // expected is the reply, null for commands that return nothing, and operation is the call the
  // window must have recorded last.
  struct Case {
    const char* command;
    Json expected;
    const char* operation;
  };
  // The rows depend on their order: minimize turns is_minimized from false to true, and
  // toggle_maximize does the same for is_maximized. Moving a row can change what a later one has
  // to expect.
  const Case cases[] = {
      {"is_focused", true, "is_focused"},     {"is_visible", true, "is_visible"},
      {"is_minimized", false, "is_minimized"}, {"is_maximized", false, "is_maximized"},
      {"minimize", nullptr, "minimize"},      {"is_minimized", true, "is_minimized"},
      {"unminimize", nullptr, "unminimize"},  {"toggle_maximize", nullptr, "toggle_maximize"},
      {"is_maximized", true, "is_maximized"}, {"show", nullptr, "show"},
      {"set_focus", nullptr, "set_focus"},    {"start_dragging", nullptr, "start_dragging"},
  };
  for (const auto& c : cases) {
    auto answer = invoke(std::string("plugin:window|") + c.command, {{"label", "main"}});
    EXPECT_TRUE(answer.ok) << c.command << ": " << answer.value;
    EXPECT_EQ(answer.value, c.expected) << c.command;
    // Queries are recorded as well as changes, so this proves that the answer came from the window
    // and not from state kept elsewhere.
    EXPECT_EQ(window->operations().back(), c.operation);
  }
  ASSERT_TRUE(invoke("plugin:window|request_user_attention", {{"label", "main"}, {"value", {{"type", "Informational"}}}}).ok);
  EXPECT_EQ(window->operations().back(), "request_user_attention");
  // An unknown attention type is an error and is not replaced by a default.
  EXPECT_FALSE(invoke("plugin:window|request_user_attention", {{"label", "main"}, {"value", {{"type", "Loud"}}}}).ok);

  // close raises the close request that the shell turns into hiding.
  ASSERT_TRUE(invoke("plugin:window|close", {{"label", "main"}}).ok);
  // The handler in build counted the request and prevented it, so the window is still there
  // afterwards.
  EXPECT_EQ(close_requests, 1);
  EXPECT_FALSE(window->destroyed());
}

TEST_F(FacilitiesTest, WindowCommandFailuresAndUnknowns) {
  build();
  headless->failures().fail("minimize");
  EXPECT_EQ(invoke("plugin:window|minimize", {{"label", "main"}}).value, "injected failure: minimize");
  // main is the caller and may use show, so the command runs and fails only when it looks up the
  // label.
  EXPECT_EQ(invoke("plugin:window|show", {{"label", "nowhere"}}).value, "window not found: nowhere");
  // A missing label is an error too: the command does not fall back to the calling window.
  EXPECT_NE(invoke("plugin:window|show").value.get<std::string>().find("missing required key label"),
            std::string::npos);
  // Granted, but the page never calls it, so nothing implements it.
  EXPECT_EQ(invoke("plugin:window|inner_size", {{"label", "main"}}).value, "Command plugin:window|inner_size not found");
  // Refused by the permission check before a handler is looked for, hence a different text from
  // inner_size above.
  EXPECT_EQ(invoke("plugin:window|set_title", {{"label", "main"}, {"value", "x"}}).value,
            "Command plugin:window|set_title not allowed by ACL");
  // The check reads the calling window, whatever the label argument says.
  EXPECT_EQ(invoke("plugin:window|show", {{"label", "main"}}, "other").value,
            "Command plugin:window|show not allowed by ACL");
}

TEST_F(FacilitiesTest, AppCommandsAnswerThePackageInformation) {
  build();
  EXPECT_EQ(invoke("plugin:app|name").value, "Quorvel");
  EXPECT_EQ(invoke("plugin:app|version").value, "0.1.5");
  EXPECT_EQ(invoke("plugin:app|identifier").value, "com.vomo.quorvel.beta");
  // Passes the permission check but has no handler, so the text is "not found" and not "not
  // allowed".
  EXPECT_EQ(invoke("plugin:app|bundle_type").value, "Command plugin:app|bundle_type not found");
}

// "not found" can appear only after the permission check has let the command through, so each name
// here tests both the grant and the lack of a handler. Implementing one of them means taking it
// off this list.
TEST_F(FacilitiesTest, GrantedCommandsNothingImplementsAreNotFound) {
  build();
  for (const char* command : {"plugin:notification|batch", "plugin:notification|show", "plugin:menu|new",
                              "plugin:tray|new", "plugin:image|from_path", "plugin:path|resolve_directory",
                              "plugin:webview|internal_toggle_devtools", "plugin:resources|close"})
    EXPECT_EQ(invoke(command).value, std::string("Command ") + command + " not found");
}

TEST_F(FacilitiesTest, WindowChangesReachTheWindowsListeners) {
  build();
  // Ties the three subscriptions to main, so that the focus change sent for other below has to be
  // filtered out.
  const Json main_target = {{"kind", "Window"}, {"label", "main"}};
  const auto focus = listen(kWindowFocusEvent, main_target);
  const auto blur = listen(kWindowBlurEvent, main_target);
  const auto resized = listen(kWindowResizedEvent, main_target);
  auto& window = *headless->headless_window("main");
  auto& other = *headless->headless_window("other");

  WindowEvent focused{WindowEvent::Kind::Focused};
  focused.focused = true;
  app->dispatch_window_event(window, focused);
  app->dispatch_window_event(other, focused);  // another window's change is not ours
  // One event kind covers both directions: with focused set to true it goes out as
  // kWindowFocusEvent, and with the default left in place as kWindowBlurEvent.
  WindowEvent lost{WindowEvent::Kind::Focused};
  app->dispatch_window_event(window, lost);
  WindowEvent size{WindowEvent::Kind::Resized};
  size.width = 1280;
  size.height = 800;
  app->dispatch_window_event(window, size);

  // Two focus changes were dispatched and one arrived. This is an ASSERT because the next lines
  // index the first message.
  ASSERT_EQ(messages(focus).size(), 1u);
  EXPECT_EQ(messages(focus)[0]["event"], "window://focus");
  EXPECT_TRUE(messages(focus)[0]["payload"].is_null());
  EXPECT_EQ(messages(blur).size(), 1u);
  ASSERT_EQ(messages(resized).size(), 1u);
  // Unlike focus, whose payload is null, a resize carries the new size.
  EXPECT_EQ(messages(resized)[0]["payload"], Json({{"width", 1280}, {"height", 800}}));
}

}  // namespace
}  // namespace qv::fw
