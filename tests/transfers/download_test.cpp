// Saving an attachment against local servers: the dialog's answers, the status
// and network rules, the write that never damages an existing file, and two
// downloads at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include "src/transfer_commands.hpp"
#include "transfer_support.hpp"

namespace qv::shell {
namespace {

using fw::Json;
using testing::Running;
using testing::TempDir;
using testing::TransferApp;
using ::testing::ElementsAre;

// The counter lets tests prove that no request was sent at all. It is atomic because handlers run
// on the server's threads while the test reads it.
class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = http.server;
    s.Get("/file", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content("attachment body", "application/octet-stream");
    });
    s.Get("/empty", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.status = 200;
    });
    s.Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    s.Get("/created", [](const httplib::Request&, httplib::Response& res) {
      res.status = 201;
      res.set_content("made", "text/plain");
    });
    // Announces more than it sends, then hangs up.
    s.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
      // The response declares 1000 bytes. The call with offset 0 writes 10, and the next, with
      // offset 10, returns false, which ends the connection with 990 bytes missing. The declared
      // length is what lets the client tell this from a complete body.
      res.set_content_provider(1000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;
        sink.write("0123456789", 10);
        return true;
      });
    });
    // /r/N takes exactly N redirects to reach /file: /r/3 leads to /r/2, /r/1 and then /file. Odd
    // steps answer 302 and even ones 301, so both codes are covered.
    s.Get(R"(/r/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      int left = std::stoi(req.matches[1]);
      res.set_redirect(left > 1 ? "/r/" + std::to_string(left - 1) : "/file", left % 2 ? 302 : 301);
    });
    s.Get("/together", [this](const httplib::Request& req, httplib::Response& res) {
      // Answers only once both downloads are here, so they must be in flight together.
      std::unique_lock l(m);
      ports.insert(req.remote_port);
      ++waiting;
      cv.notify_all();
      // Waiting releases the mutex, which lets the second handler in to raise the count. If it
      // does not come within 20 seconds the answer is 500, so the test fails and does not hang.
      // The count is not lowered again, so this works for one pair per test.
      bool both = cv.wait_for(l, std::chrono::seconds(20), [&] { return waiting >= 2; });
      res.status = both ? 200 : 500;
      res.set_content(req.get_param_value("n"), "text/plain");
    });
    http.start();
  }

  std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(http.port) + path; }

  // The name is what the page proposes and the target is what the user picks; the two are
  // independent. The dialog's answer must be queued before the command is invoked.
  testing::Answer download(TransferApp& t, const std::string& path, const std::filesystem::path& target,
                           const std::string& name = "a.txt") {
    t.dialog().answer(target);
    return t.invoke("download_attachment_to_path", {{"url", url(path)}, {"fileName", name}});
  }

  std::atomic<int> requests{0};
  std::mutex m;
  std::condition_variable cv;
  // This and ports are guarded by m.
  int waiting = 0;
  std::set<int> ports;
  TempDir dir;
  // Last, so it stops before anything its handlers use goes away.
  Running<httplib::Server> http;
};

TEST_F(Download, SavesWhereTheUserChoseAndAnswersThePath) {
  TransferApp t;
  auto target = dir / "chosen name.bin";
  // The spaces at both ends and the leading dots go, and the backslash, slash and question mark
  // each become an underscore, giving "_evil_name_.txt". That is a suggestion for the dialog; the
  // file goes to the path the dialog returns.
  auto answer = download(t, "/file", target, "  ..\\evil/name?.txt  ");
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value, Json(target.string()));
  EXPECT_EQ(testing::read_file(target), "attachment body");
  EXPECT_THAT(t.dialog().suggestions(), ElementsAre("_evil_name_.txt"));
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(Download, AnyTwoHundredAndAnEmptyBodyAreSaved) {
  TransferApp t;
  // A body of no bytes is still a success and has to produce a file, not be mistaken for a failed
  // read.
  EXPECT_TRUE(download(t, "/empty", dir / "empty").ok);
  EXPECT_TRUE(std::filesystem::exists(dir / "empty"));
  EXPECT_EQ(std::filesystem::file_size(dir / "empty"), 0u);
  EXPECT_TRUE(download(t, "/created", dir / "created").ok);
  EXPECT_EQ(testing::read_file(dir / "created"), "made");
}

TEST_F(Download, CancelAnswersNullAndSendsNothing) {
  TransferApp t;
  t.dialog().answer(std::nullopt);
  auto answer = t.invoke("download_attachment_to_path", {{"url", url("/file")}, {"fileName", "a.txt"}});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, Json(nullptr));
  // Shows the order of steps: the dialog comes before the network, so a cancelled save costs no
  // request.
  EXPECT_EQ(requests, 0);
}

TEST_F(Download, ADialogThatCannotOpenIsAnErrorNotACancel) {
  for (const char* failure : {"save_dialog.open", "save_dialog.throw"}) {
    // A new app for each round keeps the first injected failure from affecting the second.
    TransferApp t;
    t.backend().failures().fail(failure);
    auto answer = t.invoke("download_attachment_to_path", {{"url", url("/file")}, {"fileName", "a.txt"}});
    EXPECT_FALSE(answer.ok) << failure;
    EXPECT_EQ(answer.value, Json(kSaveDialogFailed)) << failure;
  }
  EXPECT_EQ(requests, 0);
}

TEST_F(Download, FailuresLeaveAnExistingTargetUntouched) {
  struct Case {
    std::string url;
    const char* text;
  };
  // One case for each way to fail: a bad status, a body that breaks off after it began, and a
  // connection that is not made, which relies on nothing listening on port 1.
  const Case cases[] = {
      {url("/missing"), kDownloadFailed},
      {url("/truncated"), kDownloadReadFailed},
      {"http://127.0.0.1:1/refused", kDownloadFailed},
  };
  for (const auto& c : cases) {
    TransferApp t;
    auto target = dir / "existing.txt";
    testing::write_file(target, "precious");
    t.dialog().answer(target);
    auto answer = t.invoke("download_attachment_to_path", {{"url", c.url}, {"fileName", "a.txt"}});
    EXPECT_FALSE(answer.ok) << c.url;
    EXPECT_EQ(answer.value, Json(c.text)) << c.url;
    EXPECT_EQ(testing::read_file(target), "precious") << c.url;
    // The one entry is the existing file, so a failed download must also clear away whatever it
    // wrote beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << c.url;
  }
}

TEST_F(Download, ANotFoundAnswerCreatesNoFile) {
  TransferApp t;
  EXPECT_EQ(download(t, "/missing", dir / "new.txt").value, Json(kDownloadFailed));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
}

TEST_F(Download, AnExistingFileIsReplacedAndKeepsItsMode) {
  TransferApp t;
  auto target = dir / "old.txt";
  // The old text has 26 bytes and the new one 15, so writing over it without truncating would
  // leave a tail of 11 bytes.
  testing::write_file(target, "old content that is longer");
  // A newly created file commonly gets 0644 or 0600, so finding 0640 afterwards means the mode was
  // carried over from the old file.
  std::filesystem::permissions(target, std::filesystem::perms(0640));
  ASSERT_TRUE(download(t, "/file", target).ok);
  EXPECT_EQ(testing::read_file(target), "attachment body");
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
}

TEST_F(Download, AWriteThatCannotHappenIsReported) {
  TransferApp t;
  testing::write_file(dir / "plain-file", "x");
  // Root ignores folder permissions; a parent that is a file stops everyone.
  EXPECT_EQ(download(t, "/file", dir / "plain-file" / "child.txt").value, Json(kDiskWriteFailed));
}

TEST_F(Download, TenRedirectsAreFollowedAndAnEleventhFails) {
  TransferApp t;
  // /r/10 passes /r/9 down to /r/1 and reaches /file on the tenth redirect, just within the limit.
  // /r/11 needs one more and fails.
  auto ten = download(t, "/r/10", dir / "ten");
  ASSERT_TRUE(ten.ok) << ten.value;
  EXPECT_EQ(testing::read_file(dir / "ten"), "attachment body");
  EXPECT_EQ(download(t, "/r/11", dir / "eleven").value, Json(kDownloadFailed));
  EXPECT_FALSE(std::filesystem::exists(dir / "eleven"));
}

TEST_F(Download, TwoDownloadsInFlightAreAnsweredIndependently) {
  TransferApp t;
  // The path is derived from the suggested name because the two dialogs may open in either order.
  // Answers queued in a fixed order could give one download the other's path.
  t.dialog().answer_with([this](const std::string& name) { return dir / name; });
  // start returns a future without waiting. A blocking call would leave this request stuck in its
  // handler, since the second one would not yet have been sent.
  auto first = t.start("download_attachment_to_path", {{"url", url("/together?n=one")}, {"fileName", "one.txt"}});
  auto second = t.start("download_attachment_to_path", {{"url", url("/together?n=two")}, {"fileName", "two.txt"}});
  // Longer than the handler's 20 seconds, so downloads that fail to meet show up as a 500 answer
  // and not as a time-out here.
  ASSERT_EQ(first.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_EQ(second.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  auto a = first.get(), b = second.get();
  EXPECT_EQ(a.value, Json((dir / "one.txt").string()));
  EXPECT_EQ(b.value, Json((dir / "two.txt").string()));
  EXPECT_EQ(testing::read_file(dir / "one.txt"), "one");
  EXPECT_EQ(testing::read_file(dir / "two.txt"), "two");
  EXPECT_EQ(ports.size(), 2u);  // two connections, one per call
}

TEST_F(Download, NamesUpToTheLongestTheFolderTakesAreSaved) {
  TransferApp t;
  // 250 and 255 bytes; the second has two-byte letters in it.
  for (const std::string& name : {std::string(246, 'n') + ".bin", "ş" + std::string(249, 'n') + ".txt"}) {
    // 246 + 4 gives 250, and 2 + 249 + 4 gives 255, the usual limit in bytes for one name on
    // Linux. A temporary name made by adding a suffix to the target's would be too long to create.
    ASSERT_LE(name.size(), 255u);
    auto answer = download(t, "/file", dir / name, name);
    ASSERT_TRUE(answer.ok) << name.size() << ": " << answer.value;
    EXPECT_EQ(answer.value, Json((dir / name).string()));
    EXPECT_EQ(testing::read_file(dir / name), "attachment body");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // no temporary left
}

TEST_F(Download, AChosenLinkSurvivesAndWhatItPointsToIsWritten) {
  namespace fs = std::filesystem;
  TransferApp t;
  fs::create_directories(dir / "real");
  testing::write_file(dir / "real" / "file.txt", "old");
  fs::permissions(dir / "real" / "file.txt", fs::perms(0640));
  // A relative target counts from the folder of the link, not from the working directory, so
  // resolving it needs the link's parent.
  fs::create_symlink("real/file.txt", dir / "link.txt");
  fs::create_symlink(dir / "link.txt", dir / "chain.txt");
  // Points to a file that does not exist yet, in a folder that does. Saving through it must create
  // new.txt and not fail on the missing target.
  fs::create_symlink(dir / "real" / "new.txt", dir / "dangling.txt");
  // The two links point at each other, so following them never arrives at a file and must end in
  // an error, not run on.
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");

  for (const char* link : {"link.txt", "chain.txt", "dangling.txt"}) {
    auto answer = download(t, "/file", dir / link);
    ASSERT_TRUE(answer.ok) << link << ": " << answer.value;
    // The page is told the place the user chose.
    EXPECT_EQ(answer.value, Json((dir / link).string())) << link;
    // Renaming a finished file onto the link itself would replace the link with a regular file, so
    // the link has to be resolved before the write.
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
  }
  EXPECT_EQ(fs::read_symlink(dir / "link.txt"), "real/file.txt");
  EXPECT_EQ(fs::read_symlink(dir / "chain.txt"), dir / "link.txt");
  EXPECT_EQ(testing::read_file(dir / "real" / "file.txt"), "attachment body");
  EXPECT_EQ(fs::status(dir / "real" / "file.txt").permissions(), fs::perms(0640));
  EXPECT_EQ(testing::read_file(dir / "real" / "new.txt"), "attachment body");

  EXPECT_EQ(download(t, "/file", dir / "loop-a").value, Json(kDiskWriteFailed));
  EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
  // Nothing but the links and the two files.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 6);
  // Here the two are file.txt and new.txt. The six above are this folder, the three usable links
  // and the two that form the loop.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), {}), 2);
}

TEST_F(Download, TheDialogIsHandedAPlainName) {
  TransferApp t;
  // A leading tilde could be read as a home folder. U+202E reverses the text shown after it, so
  // the third name would appear as "invoiceexe.pdf" although it ends in .exe; the character is
  // dropped so that the real ending shows.
  for (const char* name : {"~", "~root/.ssh/id", "invoice\u202Efdp.exe", "../../x"}) {
    // Cancelling keeps the test to the suggestion alone: no file is written and no request is
    // sent.
    t.dialog().answer(std::nullopt);
    EXPECT_EQ(t.invoke("download_attachment_to_path", {{"url", url("/file")}, {"fileName", name}}).value, Json(nullptr));
  }
  EXPECT_THAT(t.dialog().suggestions(), ElementsAre("_", "_root_.ssh_id", "invoicefdp.exe", "_.._x"));
  EXPECT_EQ(requests, 0);
}

}  // namespace
}  // namespace qv::shell
