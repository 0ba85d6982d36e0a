// Owners of libcurl's easy handle (move-only), header list and URL handle.
#pragma once

#include <curl/curl.h>

#include <utility>

namespace fw {

// Owns one easy handle, freed at destruction; a moved-from owner holds null and frees nothing.
class TCurlHandle {
 public:
  TCurlHandle();
  ~TCurlHandle() {
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
  }
  TCurlHandle(TCurlHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  // Move assignment is deleted: a handle leaves its owner only by move construction.
  TCurlHandle& operator=(TCurlHandle&&) = delete;
  TCurlHandle(const TCurlHandle&) = delete;
  TCurlHandle& operator=(const TCurlHandle&) = delete;
  CURL* Get() const { return handle_; }

 private:
  CURL* handle_;
};

// Owns a header list grown by Append and freed at destruction; keep it alive while a transfer uses
// Get().
class TCurlHeaders {
 public:
  TCurlHeaders() = default;
  ~TCurlHeaders() { curl_slist_free_all(list_); }
  TCurlHeaders(const TCurlHeaders&) = delete;
  TCurlHeaders& operator=(const TCurlHeaders&) = delete;
  void Append(const char* header) { list_ = curl_slist_append(list_, header); }
  curl_slist* Get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// Owns one URL handle for its whole lifetime.
class TCurlUrl {
 public:
  TCurlUrl() : url_(curl_url()) {}
  ~TCurlUrl() { curl_url_cleanup(url_); }
  TCurlUrl(const TCurlUrl&) = delete;
  TCurlUrl& operator=(const TCurlUrl&) = delete;
  // Null when libcurl could not make one.
  CURLU* Get() const { return url_; }

 private:
  CURLU* url_;
};

}  // namespace fw
