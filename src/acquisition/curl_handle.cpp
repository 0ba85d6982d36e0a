/*
 * Builds TCurlHandle's easy handle, which stays null when curl_easy_init fails.
 */
#include "acquisition/curl_handle.h"

namespace fw {

TCurlHandle::TCurlHandle() : handle_(curl_easy_init()) {}

}  // namespace fw
