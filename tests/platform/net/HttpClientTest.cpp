/*
 * Checks the HTTP client. It covers the test that tells loopback URLs from others and the refusal
 * to send a secret over plain HTTP to another machine. It also runs full requests against a local
 * TConversionServer that answers from a file. The progress callback gets position, total and
 * direction, and returns false to cancel. Failures throw EHttpError, while an error status comes
 * back as an ordinary response.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/net/HttpClient.h"
#include "platform/net/TestServer.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// One folder per process id under the system temp folder, so parallel runs do not share files;
// each call overwrites the file with content.
fs::path TempFile(const std::string& name, const std::string& content = {}) {
  fs::path dir = fs::temp_directory_path() / ("dvx-net-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path p = dir / name;
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

TEST(HttpClient, LoopbackAddresses) {
  struct Case {
    const char* url;
    bool loopback;
  } cases[] = {
      {"http://127.0.0.1:8080/x", true}, {"http://127.9.8.7/", true},     {"https://localhost/a", true},
      {"http://[::1]:99/x", true},       {"http://user@127.0.0.1/", true}, {"http://128.0.0.1/", false},
      {"http://127.0.0.1.evil.example/", false}, {"http://example.org/?h=127.0.0.1", false},
      {"ftp://127.0.0.1/", false},       {"127.0.0.1", false},             {"http://127.0.0.256/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLoopbackURL(c.url), c.loopback) << c.url;
}

TEST(HttpClient, AKeyIsNeverSentOverPlainHttpToAnotherMachine) {
  THttpRequest r;
  r.URL = "http://192.0.2.1/convert";
  r.CarriesSecret = true;
  EXPECT_THROW(SendHttpRequest(r), EHttpError);
  // A file URL is refused even without a secret.
  r.URL = "file:///etc/passwd";
  r.CarriesSecret = false;
  EXPECT_THROW(SendHttpRequest(r), EHttpError);
}

TEST(HttpClient, PostWithProgressAndAnswerInPieces) {
  std::string answer(20000, 'r');
  fs::path answerFile = TempFile("answer.rtf", answer), log = TempFile("log1.jsonl");
  nettest::TConversionServer server(answerFile, "k-1", "ok", log);
  ASSERT_GT(server.Port(), 0);
  THttpRequest r;
  r.URL = server.URL();
  r.Headers = {{"X-Api-Key", "k-1"}, {"Content-Type", "application/pdf"}};
  r.Body.assign(5000, 'p');
  r.CarriesSecret = true;
  int64_t uploaded = 0, downloaded = 0, downloadTotal = 0;
  THttpResponse a = SendHttpRequest(r, [&](int64_t pos, int64_t total, bool upload) {
    (upload ? uploaded : downloaded) = pos;
    if (!upload) downloadTotal = total;
    return true;
  });
  EXPECT_EQ(a.Status, 200);
  EXPECT_EQ(a.ContentType, "application/rtf");
  EXPECT_EQ(std::string(a.Body.begin(), a.Body.end()), answer);
  EXPECT_EQ(uploaded, 5000);
  EXPECT_EQ(downloaded, 20000);
  EXPECT_EQ(downloadTotal, 20000);
}

TEST(HttpClient, ErrorsAndLimits) {
  fs::path answerFile = TempFile("answer2.rtf", std::string(4096, 'x')), log = TempFile("log2.jsonl");
  {
    nettest::TConversionServer server(answerFile, "k", "error", log);
    THttpRequest r;
    r.URL = server.URL();
    r.Headers = {{"X-Api-Key", "k"}};
    THttpResponse a = SendHttpRequest(r);
    // A 500 is returned as a response, not thrown.
    EXPECT_EQ(a.Status, 500);
    EXPECT_EQ(std::string(a.Body.begin(), a.Body.end()), "conversion failed");
  }
  {
    nettest::TConversionServer server(answerFile, "k", "ok", log);
    THttpRequest r;
    r.URL = server.URL();
    r.Headers = {{"X-Api-Key", "k"}};
    // The 4096-byte answer is over the 1000-byte limit, so the request must throw.
    r.MaxResponseBytes = 1000;
    EXPECT_THROW(SendHttpRequest(r), EHttpError);
  }
  {
    // Cancelled before the request goes out: the server ends by itself.
    nettest::TConversionServer server(answerFile, "k", "ok", log, 1, 2);
    THttpRequest r;
    r.URL = server.URL();
    r.Headers = {{"X-Api-Key", "k"}};
    r.Body.assign(100, 'b');
    try {
      SendHttpRequest(r, [](int64_t, int64_t, bool) { return false; });
      FAIL() << "not cancelled";
    } catch (const EHttpError& e) {
      EXPECT_EQ(e.Message(), u"The transfer was cancelled");
    }
  }
  // Nobody listens: a clear failure.
  THttpRequest r;
  r.URL = "http://127.0.0.1:1/convert";
  EXPECT_THROW(SendHttpRequest(r), EHttpError);
}

}  // namespace
}  // namespace plat
