// The command channel as the page sees it: origin and capability checks, the
// event commands, and how arguments are read.
#include <gtest/gtest.h>

#include <optional>

#include "context/capability.hpp"
#include "framework/core/args.hpp"
#include "framework/core/page_message.hpp"
#include "framework/headless/headless.hpp"

namespace qv::fw {
namespace {

// What the responder received: ok is true for a resolved call, and value holds the result or the
// refusal text.
struct Answer {
  bool ok = false;
  Json value;
};

// Builds an app on the headless backend with two windows, main and other, that differ only in
// label, and one native command, echo_bytes. Tests send commands through invoke, which takes the
// same handle_invoke path for native and facility commands, and read what reached a window through
// page_messages.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Context context;
    WindowConfig main;
    main.label = "main";
    main.url = "index.html";
    WindowConfig other = main;
    other.label = "other";
    context.windows = {main, other};
    context.access_check = ctx::is_command_allowed;
    auto builder = Builder::default_builder();
    // Returning false tells the app that the command is not one of these, which ends in a "not
    // found" answer. When the bytes cannot be read, nothing is resolved here: the reader has
    // already answered with the refusal, and the command still counts as handled.
    builder.invoke_handler([this](Invocation& inv) {
      if (inv.command != "echo_bytes") return false;
      ArgReader args(inv);
      if (auto bytes = args.bytes("data")) inv.responder->resolve(Json(*bytes));
      dispatched.push_back(inv.command);
      return true;
    });
    auto backend = std::make_unique<headless::HeadlessBackend>();
    // The pointer is taken before ownership moves into the app, so it may be used only while app
    // lives.
    headless_ = backend.get();
    auto built = builder.build(std::move(backend), std::move(context), ProcessInfo{});
    ASSERT_TRUE(built.ok());
    app = std::move(built.value());
  }

  // Sends one command and returns its answer. The responder writes to locals of this function by
  // reference, so the answer has to arrive before handle_invoke returns; a command that leaves the
  // call open fails the test here. The defaults describe a permitted call: window main, the
  // headless origin and no arguments.
  Answer invoke(const std::string& command, Json args = Json::object(), std::string label = "main",
                std::string origin = headless::kOrigin) {
    Answer answer;
    bool answered = false;
    Invocation inv;
    inv.command = command;
    inv.args = std::move(args);
    inv.window_label = std::move(label);
    inv.origin = std::move(origin);
    inv.responder = std::make_shared<Responder>([&](bool ok, Json value) {
      answered = true;
      answer = {ok, std::move(value)};
    });
    app->handle_invoke(std::move(inv));
    EXPECT_TRUE(answered) << command << " was never answered";
    return answer;
  }

  std::vector<headless::HeadlessWindow::PageMessage> page_messages(const std::string& label = "main") {
    return headless_->headless_window(label)->page_messages();
  }

  std::unique_ptr<App> app;
  headless::HeadlessBackend* headless_ = nullptr;
  // Names of the native commands that reached the handler, in order; a refused call must leave no
  // entry.
  std::vector<std::string> dispatched;
};

// The origin is judged before the command runs. The same echo_bytes call succeeds from the default
// origin in a later test, so here only the origin can be the cause of the refusal. The empty
// dispatched list shows that the handler was not entered at all, not merely that its answer was
// replaced.
TEST_F(BridgeTest, ForeignOriginIsRefusedEverythingNativeOrFacility) {
  for (const char* origin : {"https://quorvel.app", "http://quorvel.localhost:8080", "null", ""}) {
    auto native = invoke("echo_bytes", {{"data", {1}}}, "main", origin);
    EXPECT_FALSE(native.ok);
    EXPECT_EQ(native.value, "Command echo_bytes not allowed by ACL");
    auto facility = invoke("plugin:event|listen", {{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", 1}},
                           "main", origin);
    EXPECT_EQ(facility.value, "Command plugin:event|listen not allowed by ACL");
  }
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(BridgeTest, FacilityCommandsFollowTheCapability) {
  struct Case {
    const char* command;
    const char* label;
    const char* expected;  // nullptr: allowed through the check
  };
  // The rows show which parts of a call count. Event with a capital is refused, so names are
  // matched by case; listen is refused for window other, so the label matters; and a plugin
  // command without a | part is reported as not found, not as refused.
  const Case cases[] = {
      {"plugin:updater|check", "main", "Command plugin:updater|check not allowed by ACL"},
      {"plugin:window|set_title", "main", "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:Event|listen", "main", "Command plugin:Event|listen not allowed by ACL"},
      {"plugin:event|listen", "other", "Command plugin:event|listen not allowed by ACL"},
      {"plugin:event", "main", "Command plugin:event not found"},
      {"plugin:event|listen", "main", nullptr},
  };
  for (const auto& c : cases) {
    // All rows send arguments that are valid for listen, so the permitted row cannot fail for
    // another reason.
    auto answer = invoke(c.command, {{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", 7}}, c.label);
    if (c.expected) {
      EXPECT_FALSE(answer.ok) << c.command;
      EXPECT_EQ(answer.value, c.expected);
    } else {
      EXPECT_TRUE(answer.ok) << c.command << ": " << answer.value;
    }
  }
}

// Native commands need no capability entry, but their names are matched exactly: the capital E
// makes the handler return false.
TEST_F(BridgeTest, NativeCommandsSkipTheCapabilityButUnknownNamesAreNotFound) {
  EXPECT_TRUE(invoke("echo_bytes", {{"data", {1, 2}}}).ok);
  auto unknown = invoke("Echo_bytes");
  EXPECT_EQ(unknown.value, "Command Echo_bytes not found");
}

TEST_F(BridgeTest, ListenDeliversEventsUntilUnlisten) {
  // The answer is the listener's id, needed later to unlisten; handler 41 is the page's callback
  // number and comes back as callback_id.
  auto id = invoke("plugin:event|listen", {{"event", "quorvel://tray-action"}, {"target", {{"kind", "Any"}}}, {"handler", 41}});
  ASSERT_TRUE(id.ok);
  ASSERT_TRUE(app->events().emit("quorvel://tray-action", {{"kind", "logout"}, {"presence", nullptr}}));
  auto messages = page_messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].callback_id, 41u);
  // Compared as text, so the order of the keys and the null presence are part of what is checked.
  EXPECT_EQ(dump_json(messages[0].payload),
            R"({"event":"quorvel://tray-action","id":)" + dump_json(id.value) +
                R"(,"payload":{"kind":"logout","presence":null}})");

  EXPECT_TRUE(invoke("plugin:event|unlisten", {{"event", "quorvel://tray-action"}, {"eventId", id.value}}).ok);
  ASSERT_TRUE(app->events().emit("quorvel://tray-action", Json()));
  // The recorded messages add up over the test, so a count still at 1 means that the second emit
  // delivered nothing.
  EXPECT_EQ(page_messages().size(), 1u);
}

// The listener names main as its target. An event for other must leave main's messages empty, and
// the same event sent to main must then arrive, which proves the listener was working all along.
TEST_F(BridgeTest, WindowTargetedListenersHearOnlyTheirWindow) {
  ASSERT_TRUE(invoke("plugin:event|listen",
                     {{"event", "focus"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"handler", 1}})
                  .ok);
  ASSERT_TRUE(app->events().emit_to("other", "focus", true));
  EXPECT_TRUE(page_messages().empty());
  ASSERT_TRUE(app->events().emit_to("main", "focus", true));
  EXPECT_EQ(page_messages().size(), 1u);
}

TEST_F(BridgeTest, ListenRejectsBadNamesTargetsAndHandlers) {
  // Each row breaks one thing in a valid listen call: a space in the event name, an unknown target
  // kind, a handler that is text, and a missing event. Only a typical piece of each message is
  // compared.
  const std::pair<Json, const char*> cases[] = {
      {{{"event", "bad name"}, {"target", {{"kind", "Any"}}}, {"handler", 1}}, "Event name must include only"},
      {{{"event", "ok"}, {"target", {{"kind", "Nowhere"}}}, {"handler", 1}}, "invalid args `target`"},
      {{{"event", "ok"}, {"target", {{"kind", "Any"}}}, {"handler", "x"}}, "invalid args `handler`"},
      {{{"target", {{"kind", "Any"}}}, {"handler", 1}}, "missing required key event"},
  };
  for (const auto& [args, text] : cases) {
    auto answer = invoke("plugin:event|listen", args);
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.value.get<std::string>().find(text), std::string::npos) << answer.value;
  }
}

// Callback numbers belong to the page that made them, so after a reload the old listener must be
// gone without an unlisten.
TEST_F(BridgeTest, AReloadedPageLosesItsListeners) {
  ASSERT_TRUE(invoke("plugin:event|listen", {{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", 1}}).ok);
  app->page_reloaded("main");
  EXPECT_EQ(app->events().listener_count("x"), 0u);
}

// Bytes may come as an array of numbers or as an object whose $bytes holds base64 text. Both forms
// must give the same result, shown by echoing the bytes back as numbers.
TEST_F(BridgeTest, ByteArgumentsInBothForms) {
  struct Case {
    Json data;
    std::optional<std::vector<int>> expected;  // nullopt: rejected
  };
  // Numbers must be whole and from 0 to 255, so 256, -1 and 1.5 are refused. Base64 may lack its
  // padding, as AH8 does, and may be empty, but a character outside the alphabet is refused, and
  // so is base64 text without the $bytes object around it.
  const Case cases[] = {
      {Json::array({0, 127, 255}), std::vector<int>{0, 127, 255}},
      {Json::array(), std::vector<int>{}},
      {{{"$bytes", "AH//"}}, std::vector<int>{0, 127, 255}},
      {{{"$bytes", "AH8"}}, std::vector<int>{0, 127}},
      {{{"$bytes", ""}}, std::vector<int>{}},
      {Json::array({256}), std::nullopt},
      {Json::array({-1}), std::nullopt},
      {Json::array({1.5}), std::nullopt},
      {Json::array({"1"}), std::nullopt},
      {{{"$bytes", "A*=="}}, std::nullopt},
      {"AH//", std::nullopt},
  };
  for (const auto& c : cases) {
    auto answer = invoke("echo_bytes", {{"data", c.data}});
    if (c.expected) {
      ASSERT_TRUE(answer.ok) << c.data << ": " << answer.value;
      EXPECT_EQ(answer.value, Json(*c.expected)) << c.data;
    } else {
      EXPECT_FALSE(answer.ok) << c.data;
      // The refusal names both the argument and the command, so the page can tell which value was
      // wrong.
      EXPECT_NE(answer.value.get<std::string>().find("invalid args `data` for command `echo_bytes`"),
                std::string::npos);
    }
  }
}

// When $bytes is a number it is an index into the invocation's attachments, counted from 0. Index
// 1 of two gives the second one; an index past the end, a negative one or an empty slot gives no
// bytes.
TEST(ArgReaderTest, BytesSentBesideTheArgumentsAreFoundByIndex) {
  auto read = [](Json ref, std::vector<std::optional<std::vector<std::uint8_t>>> attachments) {
    Invocation inv;
    inv.command = "upload_presigned_post";
    inv.args = {{"fileBytes", {{"$bytes", ref}}}};
    inv.attachments = std::move(attachments);
    inv.responder = std::make_shared<Responder>([](bool, Json) {});
    return ArgReader(inv).bytes("fileBytes");
  };
  EXPECT_EQ(read(1, {std::vector<std::uint8_t>{9}, std::vector<std::uint8_t>{1, 2}}), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_FALSE(read(2, {std::vector<std::uint8_t>{9}}));
  EXPECT_FALSE(read(0, {std::nullopt}));  // the transport could not decode it
  EXPECT_FALSE(read(-1, {std::vector<std::uint8_t>{9}}));
}

// The helper returns the map along with whatever the reader sent to the responder, so a test can
// see both the missing result and its reason.
TEST(ArgReaderTest, TextMapKeepsOrderAndRefusesNonTextValues) {
  auto read = [](Json args) {
    std::optional<std::vector<std::pair<std::string, std::string>>> out;
    Json rejection;
    Invocation inv;
    inv.command = "upload_presigned_post";
    inv.args = std::move(args);
    inv.responder = std::make_shared<Responder>([&](bool, Json v) { rejection = std::move(v); });
    ArgReader reader(inv);
    out = reader.text_map("fields");
    return std::make_pair(out, rejection);
  };
  auto [fields, none] = read(Json::parse(R"({"fields":{"key":"a","policy":"p","x-amz-signature":"s"}})",
                                         nullptr, true, false));
  ASSERT_TRUE(fields);
  ASSERT_EQ(fields->size(), 3u);
  EXPECT_EQ((*fields)[0].first, "key");
  EXPECT_EQ((*fields)[2].first, "x-amz-signature");
  // One value that is not text refuses the whole map; the entry is neither skipped nor turned into
  // text.
  auto [bad, rejection] = read({{"fields", {{"key", 1}}}});
  EXPECT_FALSE(bad);
  EXPECT_NE(rejection.get<std::string>().find("invalid args `fields`"), std::string::npos);
}

// Balanced brackets: nested(2) is [[]], an array two levels deep.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Every message the page posts gets an outcome: a request, or a refusal that
// carries the request number whenever it can be read, so the call can be
// answered instead of waiting for ever.
TEST(PageMessageTest, EveryMessageIsARequestOrARefusal) {
  struct Case {
    std::string text;
    // Without a value in a refused row, the message must be refused with no number to answer to.
    std::optional<std::int64_t> refused_id;  // for refusals
    bool refused;
    std::string reason;
  };
  // Depth counts the whole message: the outer object and args are two levels, so 62 arrays make 64
  // and pass, while 63 make 65 and fail. Broken text and excessive depth still yield the id when
  // it can be read. The largest id accepted is 9007199254740991, which is 2^53 - 1; the next
  // number up is refused.
  const Case cases[] = {
      {R"({"id":7,"cmd":"open_external_url","args":{"url":"https://example.com/a\ud800b"}})", 7, true, "no valid JSON"},
      {R"({"id":8,"cmd":"x","args":{"a":"\udc00"}})", 8, true, "no valid JSON"},
      {R"({"id":9,"cmd":"plugin:event|emit","args":{"event":"e","payload":)" + nested(100000) + "}}", 9, true,
       "deeper than 64 levels"},
      {R"({"id":10,"cmd":"x","args":{"a":)" + nested(62) + "}}", std::nullopt, false, ""},  // 64 in all
      {R"({"id":11,"cmd":"x","args":{"a":)" + nested(63) + "}}", 11, true, "deeper than 64 levels"},
      {R"({"id":12,"args":{}})", 12, true, "names no command"},
      {R"({"id":13,"cmd":5})", 13, true, "names no command"},
      {R"({"cmd":"x","args":{"a":"\ud800"}})", std::nullopt, true, "no valid JSON"},
      {R"({"id":"14","cmd":"x"})", std::nullopt, true, "no request number"},
      {R"([1,2])", std::nullopt, true, "no request number"},
      // Ids a page's number cannot hold exactly, or never sends, are no ids:
      // 2^64-1 must not be answered as reply -1.
      {R"({"id":18446744073709551615,"cmd":"x"})", std::nullopt, true, "no request number"},
      {R"({"id":9223372036854775807,"cmd":"x"})", std::nullopt, true, "no request number"},
      {R"({"id":9007199254740992,"cmd":"x"})", std::nullopt, true, "no request number"},
      {R"({"id":-1,"cmd":"x"})", std::nullopt, true, "no request number"},
      {R"({"id":18446744073709551615,"cmd":"x","args":{"a":"\ud800"}})", std::nullopt, true, "no valid JSON"},
      {R"({"id":9007199254740991,"cmd":"x"})", std::nullopt, false, ""},
      {R"({"id":0,"cmd":"x"})", std::nullopt, false, ""},
      {nested(100000), std::nullopt, true, "deeper than 64 levels"},
      {"", std::nullopt, true, "no valid JSON"},
  };
  for (const auto& c : cases) {
    auto read = read_page_message(c.text);
    // Some rows hold about 200,000 characters, so failure messages show only the first 80.
    const std::string shown = c.text.substr(0, 80);
    if (!c.refused) {
      // Accepted rows check only the kind of result; the fields of a request are checked after the
      // loop.
      ASSERT_TRUE(std::holds_alternative<PageRequest>(read)) << shown;
      continue;
    }
    // Has to stop the test, since std::get below throws when the result is of the other kind.
    ASSERT_TRUE(std::holds_alternative<PageRefusal>(read)) << shown;
    const auto& refusal = std::get<PageRefusal>(read);
    EXPECT_EQ(refusal.id, c.refused_id) << shown;
    EXPECT_NE(refusal.reason.find(c.reason), std::string::npos) << shown << ": " << refusal.reason;
  }
  auto request = std::get<PageRequest>(read_page_message(R"({"id":3,"cmd":"sync_tray_menu_state","args":{"a":[1]}})"));
  EXPECT_EQ(request.id, 3);
  EXPECT_EQ(request.command, "sync_tray_menu_state");
  EXPECT_EQ(dump_json(request.args), R"({"a":[1]})");
  // A request without arguments has an empty argument object.
  EXPECT_EQ(std::get<PageRequest>(read_page_message(R"({"id":4,"cmd":"x"})")).args, Json::object());
}

}  // namespace
}  // namespace qv::fw
