// /healthz and /metrics: what they say after known traffic, with a failing store, and who may read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "server_process.h"
#include "store_lock.h"

namespace {

using namespace tollix_test;

// Gives -1 when no answer came, which equals no HTTP status, so a dead service fails the
// comparison instead of crashing on an empty result. Each call uses a fresh client.
int status_of(const ServerProcess& server, const std::string& path, const httplib::Headers& headers = {}) {
  auto res = server.client()->Get(path, headers);
  return res ? res->status : -1;
}

TEST(HealthAndMetrics, HealthFollowsTheStore) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  auto res = server.client()->Get("/healthz");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "ok");
  {
    // With the lock held the service itself still runs and answers, so a 503 here can only come
    // from a check that reaches the store.
    StoreLock lock(server.db());
    ASSERT_TRUE(lock.held());
    res = server.client()->Get("/healthz");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503) << "the store cannot take results";
    // A probe that looks only at the body must not take this answer for a healthy one.
    EXPECT_EQ(res->body.find("ok"), std::string::npos);
    EXPECT_NE(server.log().find("route=/healthz status=503 "), std::string::npos);
  }
  // The writer may still be finishing the check that timed out.
  for (int i = 0; i < 100 && status_of(server, "/healthz") != 200; ++i) {
  }
  EXPECT_EQ(status_of(server, "/healthz"), 200) << "healthy again once the lock is gone";
}

// The value of the unlabelled series `name` in a scrape, or -1.
double series(const std::string& scrape, const std::string& name) {
  // The leading newline skips "# TYPE" lines, where a blank precedes the name, and the trailing
  // blank skips longer names and labelled series. For "\nprocess_open_fds 31" the name has 16
  // characters, so the number starts at + 18, past the newline and the blank.
  const size_t at = scrape.find("\n" + name + " ");
  return at == std::string::npos ? -1 : std::stod(scrape.substr(at + name.size() + 2));
}

// The process series every exporter has, read from the kernel at each scrape:
// connections held open show up as descriptors.
TEST(HealthAndMetrics, MetricsReportTheProcessAndTheBuild) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  const auto scrape = [&] {
    auto res = server.client()->Get("/metrics");
    return res ? res->body : std::string();
  };
  // Taken before the connections are opened, as the baseline for the descriptor count and the
  // start time.
  const std::string before = scrape();
  std::vector<int> held;
  for (int i = 0; i < 20; ++i) held.push_back(connect_raw(server.port()));
  // A connect can succeed before the service has accepted and counted the connection, so this
  // polls up to 100 times, 10 ms apart, until the gauge reaches 20.
  for (int i = 0; i < 100 && series(scrape(), "tollix_open_connections") < 20; ++i) usleep(10000);
  const std::string after = scrape();
  for (int fd : held) close(fd);

  for (const char* type : {"# TYPE process_cpu_seconds_total counter\n", "# TYPE process_resident_memory_bytes gauge\n",
                           "# TYPE process_open_fds gauge\n", "# TYPE process_start_time_seconds gauge\n",
                           "# TYPE tollix_build_info gauge\n"}) {
    EXPECT_NE(after.find(type), std::string::npos) << type;
  }
  // The version macro is joined to its neighbours as adjacent literals, so it has to be defined as
  // a quoted string.
  EXPECT_NE(after.find("\ntollix_build_info{version=\"" TOLLIX_TEST_VERSION "\"} 1\n"), std::string::npos) << after;
  EXPECT_GE(series(after, "process_cpu_seconds_total"), 0);
  // The range from 1 MB to 10 GB catches a wrong unit: a process of 10 MB reported in kilobytes
  // would show about 10000 and fail.
  EXPECT_GT(series(after, "process_resident_memory_bytes"), 1e6);
  EXPECT_LT(series(after, "process_resident_memory_bytes"), 1e10);
  // Compares the growth, not the total, because the service has descriptors of its own open
  // besides the 20 held connections.
  EXPECT_GE(series(after, "process_open_fds") - series(before, "process_open_fds"), 20) << after;
  const double started = series(after, "process_start_time_seconds");
  const double now = static_cast<double>(std::time(nullptr));
  EXPECT_GT(started, now - 600) << "started by this test";
  EXPECT_LE(started, now + 1);
  // Exact equality is meant: the start time must not be worked out anew with a slightly different
  // result at each scrape.
  EXPECT_EQ(started, series(before, "process_start_time_seconds"));
}

TEST(HealthAndMetrics, MetricsCountKnownTraffic) {
  // The limit of 3 is used up by the two stored uploads and the one with a wrong check value, so
  // refused uploads count towards it and the fourth gets 429. The fetches do not count.
  ServerProcess server({"--rate-limit", "3"});
  ASSERT_TRUE(server.start());
  auto client = server.client();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(client->Get("/tollix/getscores.php?tb=1"));
  ASSERT_TRUE(client->Get("/tollix/getscores.php?tb=9"));
  ASSERT_TRUE(client->Get("/no/such/page"));
  const char* form = "application/x-www-form-urlencoded";
  ASSERT_TRUE(client->Post("/tollix/savescores.php?", upload_body("m", 5, 1, 0), form));
  ASSERT_TRUE(client->Post("/tollix/savescores.php?", upload_body("m", 6, 1, 0), form));
  ASSERT_TRUE(client->Post("/tollix/savescores.php?", "name=m&score=7&ex=1&cs=1&tb=0", form));
  ASSERT_TRUE(client->Post("/tollix/savescores.php?", upload_body("m", 8, 1, 0), form));  // over the limit
  // Comes when the limit is already used up, yet is expected as 413 and not 429, so the size is
  // judged before the rate.
  ASSERT_TRUE(client->Post("/tollix/savescores.php?", std::string(100000, 'a'), form));   // too large

  auto res = client->Get("/metrics");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
  const std::string& m = res->body;
  // The newline that ends most of these lines makes the value exact: "4\n" does not match 40. The
  // two uploads are sent one after the other, so each is a commit of its own, giving two batches
  // of size 1 and a sum of 2. A refusal reason that never occurred is still listed, with 0.
  for (const char* line : {
           "tollix_http_requests_total{route=\"fetch\",status=\"200\"} 4\n",
           "tollix_http_requests_total{route=\"fetch\",status=\"400\"} 1\n",
           "tollix_http_requests_total{route=\"other\",status=\"404\"} 1\n",
           "tollix_http_requests_total{route=\"upload\",status=\"200\"} 2\n",
           "tollix_http_requests_total{route=\"upload\",status=\"403\"} 1\n",
           "tollix_http_requests_total{route=\"upload\",status=\"429\"} 1\n",
           "tollix_http_requests_total{route=\"upload\",status=\"413\"} 1\n",
           "tollix_upload_refusals_total{reason=\"check_value\"} 1\n",
           "tollix_upload_refusals_total{reason=\"rate_limit\"} 1\n",
           "tollix_upload_refusals_total{reason=\"too_large\"} 1\n",
           "tollix_upload_refusals_total{reason=\"name\"} 0\n",
           "tollix_commit_seconds_bucket{le=\"+Inf\"} 2\n",
           "tollix_commit_seconds_count 2\n",
           "tollix_commit_batch_size_bucket{le=\"1\"} 2\n",
           "tollix_commit_batch_size_sum 2\n",
           "# TYPE tollix_open_connections gauge\ntollix_open_connections ",
           "tollix_connections_refused_total 0\n",
           "# TYPE tollix_commit_seconds histogram\n",
       }) {
    EXPECT_NE(m.find(line), std::string::npos) << line << "in:\n" << m;
  }
  // Only the presence of the series is checked, since an age changes with time.
  EXPECT_NE(m.find("tollix_table_age_seconds{table=\"2\"} "), std::string::npos);
}

TEST(HealthAndMetrics, OnlyAdminAddressesMayLook) {
  {
    ServerProcess loopback_only({"--trusted-proxy", "127.0.0.1"});
    ASSERT_TRUE(loopback_only.start());
    EXPECT_EQ(status_of(loopback_only, "/metrics"), 200);
    EXPECT_EQ(status_of(loopback_only, "/healthz"), 200);
    // A player from outside, through the proxy on this machine.
    const httplib::Headers outside = {{"X-Forwarded-For", "203.0.113.9"}};
    // The connection still comes from loopback, which was let in above; the 403 shows that the
    // address forwarded by the trusted proxy is the one judged.
    EXPECT_EQ(status_of(loopback_only, "/metrics", outside), 403);
    EXPECT_EQ(status_of(loopback_only, "/healthz", outside), 403);
  }
  // Naming a network replaces the default, so loopback itself is refused below.
  ServerProcess elsewhere({"--admin-allow", "192.0.2.0/24"});
  ASSERT_TRUE(elsewhere.start());
  EXPECT_EQ(status_of(elsewhere, "/metrics"), 403);
  EXPECT_EQ(status_of(elsewhere, "/metrics", {{"X-Forwarded-For", "192.0.2.4"}}), 403) << "no trusted proxy";
}

}  // namespace
