/*
 * Serves the bundle's files to the web view under the private scheme. register_private_scheme
 * installs on_request, which looks up each request's path in the configured assets and answers
 * with those bytes or a not-found error.
 */
#include <gio/gio.h>

#include "address.hpp"
#include "serving.hpp"
#include "state.hpp"

namespace shell {
namespace {

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* a = static_cast<Application*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto file = orvane::serve_request(a->config.assets, path ? path : "");
    if (!file) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // Read before the move below takes the contents out of file->bytes.
    gsize size = file->bytes.size();
    // The bytes go into a heap vector that the GBytes deletes when it is freed, so the data
    // outlives this call.
    auto* owned = new std::vector<std::uint8_t>(std::move(file->bytes));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), size, [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // The stream holds its own reference to the bytes, so this one can go.
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_content_type(response, file->content_type.c_str());
    // fetch() and XHR see only these headers; the bundle changes with every
    // release, so nothing may be kept from an older one.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", file->content_type.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These are this function's own references, dropped once the request has its response.
    g_object_unref(response);
    g_object_unref(stream);
}

}  // namespace

void register_private_scheme(Application& a) {
    std::string scheme(orvane::page_scheme);
    // The Application is passed as the callback's data, so it must outlive the web context.
    webkit_web_context_register_uri_scheme(a.web_context, scheme.c_str(), on_request, &a, nullptr);
}

}  // namespace shell
