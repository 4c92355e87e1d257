/*
 * Checks the backend's defaults. host_from_env turns an OLLAMA_HOST value into host:port,
 * default_host reads the real environment, and pick_default_model chooses among installed model
 * names. The environment test uses a fixture that saves the variable and puts it back afterwards,
 * so later tests see it as it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "backend/ollama.hpp"

namespace quillstrand {
namespace {

TEST(HostFromEnv, AppliesTheOllamaHostRules) {
  const struct {
    std::optional<std::string> value;
    std::string expected;
  } cases[] = {
      {std::nullopt, "127.0.0.1:11434"},
      {"", "127.0.0.1:11434"},
      {"   ", "127.0.0.1:11434"},
      {"\u00A0\u3000\t", "127.0.0.1:11434"},
      {"http:///", "127.0.0.1:11434"},
      {"http://", "127.0.0.1:11434"},
      {"0.0.0.0", "127.0.0.1:11434"},
      {"http://0.0.0.0:11434/", "127.0.0.1:11434"},
      {"0.0.0.0:8080", "127.0.0.1:8080"},
      {"0.0.0.0.1", "0.0.0.0.1:11434"},
      {"10.0.0.0.0.0", "10.0.0.0.0.0:11434"},
      {"myhost", "myhost:11434"},
      {"myhost:8080", "myhost:8080"},
      {" \u3000myhost:8080/// ", "myhost:8080"},
      {"http://http://x:1", "x:1"},
      {"http://myhost", "myhost:11434"},
      {"https://myhost", "https://myhost"},  // no other scheme is stripped; the colon keeps it as is
      {"HTTP://myhost", "HTTP://myhost"},
      {"::1", "::1"},
      {"[::1]:11434", "[::1]:11434"},
      {"host/path/", "host/path:11434"},
      {"\xFF", "127.0.0.1:11434"},
      {"myhost\xC3", "127.0.0.1:11434"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    EXPECT_EQ(host_from_env(c.value), c.expected);
  }
}

// Restores OLLAMA_HOST as it was when the test began.
class DefaultHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // saved_ stays empty when the variable is unset, which TearDown reads as unset it again.
    if (const char* value = std::getenv("OLLAMA_HOST")) saved_ = value;
  }
  void TearDown() override {
    // The last argument 1 makes setenv overwrite whatever the test left behind.
    if (saved_) ::setenv("OLLAMA_HOST", saved_->c_str(), 1);
    else ::unsetenv("OLLAMA_HOST");
  }

 private:
  std::optional<std::string> saved_;
};

// default_host reads OLLAMA_HOST on every call and applies the same rules.
TEST_F(DefaultHost, ReadsTheEnvironment) {
  ::unsetenv("OLLAMA_HOST");
  EXPECT_EQ(default_host(), "127.0.0.1:11434");
  ::setenv("OLLAMA_HOST", "http://0.0.0.0:11434/", 1);
  EXPECT_EQ(default_host(), "127.0.0.1:11434");
  ::setenv("OLLAMA_HOST", "gpu-box", 1);
  EXPECT_EQ(default_host(), "gpu-box:11434");
  ::setenv("OLLAMA_HOST", "\xC3\x28", 1);
  EXPECT_EQ(default_host(), "127.0.0.1:11434");
}

// A ranked name wins over list order, and ranks must match a name exactly and case-sensitively. If
// no ranked name is present, the first name that does not contain embed, bge or minilm
// (case-sensitive, anywhere in the name) is chosen. If nothing is usable, the result is nullopt.
TEST(PickDefaultModel, PreferenceRankThenFirstNonEmbeddingModel) {
  using Names = std::vector<std::string>;
  const struct {
    std::string name;
    Names installed;
    std::optional<std::string> expected;
  } cases[] = {
      {"nothing installed", {}, std::nullopt},
      {"rank decides, not order", {"llama3.1:8b", "qwen2.5:14b"}, "qwen2.5:14b"},
      {"best rank", {"hermes3:8b", "mistral:latest", "qwen2.5:7b", "qwen2.5:latest"}, "qwen2.5:latest"},
      {"last rank", {"nomic-embed-text:latest", "hermes3:8b"}, "hermes3:8b"},
      {"rank 8 before 9", {"hermes3:8b", "phi4:14b"}, "phi4:14b"},
      {"unknown model after an embedding one", {"nomic-embed-text:latest", "gemma2:9b"}, "gemma2:9b"},
      {"only embedding models", {"bge-m3", "all-minilm"}, std::nullopt},
      {"first usable in list order", {"mxbai-embed-large", "gemma2:9b", "phi3:mini"}, "gemma2:9b"},
      {"exact match only", {"qwen2.5", "Qwen2.5:latest"}, "qwen2.5"},
      {"case-sensitive exclusion", {"BGE-large"}, "BGE-large"},
      {"marker anywhere in the name", {"my-bge", "x-minilm-y", "embedder", "tiny"}, "tiny"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pick_default_model(c.installed), c.expected);
  }
}

}  // namespace
}  // namespace quillstrand
