// The transport refuses a collector whose certificate does not verify: a real TLS server on the
// loopback with a self-signed certificate.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "analytics/sdk/collector_sender.h"
#include "tests/analytics/analytics_test_support.h"

namespace {

using analytics_test::StderrOf;

TEST(TransportTls, ACollectorWithAnUntrustedCertificateGetsNothing) {
  // Batches carry device identifiers: they go only to a collector whose certificate verifies.
  analytics_test::ScratchFolder dir;
  const std::string cert = dir.File("cert.pem"), key = dir.File("key.pem");
  ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                         "-subj /CN=127.0.0.1 -keyout '" + key + "' -out '" + cert + "' 2>/dev/null").c_str()),
            0);
  httplib::SSLServer server(cert.c_str(), key.c_str());
  std::atomic<int> posts{0};
  server.Post("/collect", [&](const httplib::Request&, httplib::Response& response) {
    ++posts;
    response.status = 200;
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread listener([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  bool sent = true;
  const std::string errors = StderrOf([&] {
    sent = usage_analytics::Send("https://127.0.0.1:" + std::to_string(port) + "/collect", "[{\"n\":1}]", {});
  });
  server.stop();
  listener.join();
  EXPECT_FALSE(sent);
  EXPECT_EQ(posts.load(), 0);
  EXPECT_NE(errors.find("Metrics SDK send failed: "), std::string::npos) << errors;
}

}  // namespace
