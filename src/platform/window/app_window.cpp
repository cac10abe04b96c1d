#include "platform/window/app_window.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <csignal>

#include "platform/embedded_files.h"

namespace qm {
namespace {

// The window's colour (red 27, green 38, blue 54) also behind the page, so nothing flashes white.
constexpr GdkRGBA kBackground{27 / 255.0, 38 / 255.0, 54 / 255.0, 1.0};
constexpr char kBackgroundCss[] = "window { background-color: rgb(27, 38, 54); }";
constexpr int kWidth = 1200;
constexpr int kHeight = 800;
constexpr char kPageUri[] = "app://localhost/";

void finishNotFound(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Serves app://localhost/... from the files compiled into the executable.
void serveAppRequest(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const EmbeddedFile* file = uri && path && isAppPageUri(uri) ? findEmbeddedFile(path) : nullptr;
  if (!file) {
    finishNotFound(request);
    return;
  }
  auto size = static_cast<gint64>(file->Bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_data(file->Bytes.data(), size, nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  std::string mediaType(mediaTypeFor(file->Path));
  webkit_uri_scheme_response_set_content_type(response, mediaType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", contentTypeFor(file->Path).c_str());
  // WebKitGTK does not say which frame posted a message, so the page may hold no frames at all.
  soup_message_headers_append(headers, "Content-Security-Policy", "frame-src 'none'; child-src 'none'");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void openInBrowser(const char* uri) {
  if (uri && isWebAddress(uri)) g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
}

// The page's own menu entries: editing text. Reload, navigation and the like would leave the app's screens.
bool isEditingAction(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return true;
    default: return false;
  }
}

// Zoom levels of Ctrl + and Ctrl -, as browsers step them.
constexpr std::array<double, 11> kZoomLevels{0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0};

// The next level above (`step` 1) or below (`step` -1) `current`; the end levels stay.
double steppedZoom(double current, int step) {
  constexpr double kSame = 0.005;
  if (step > 0) {
    auto above = std::ranges::find_if(kZoomLevels, [&](double level) { return level > current + kSame; });
    return above == kZoomLevels.end() ? kZoomLevels.back() : *above;
  }
  auto below = std::ranges::find_if(kZoomLevels.rbegin(), kZoomLevels.rend(),
                                    [&](double level) { return level < current - kSame; });
  return below == kZoomLevels.rend() ? kZoomLevels.front() : *below;
}

}  // namespace

// Signal handlers with access to the window's members.
struct AppWindowSignals {
  static void ScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* self = static_cast<AppWindow*>(data);
    const char* pageUri = self->view_ ? webkit_web_view_get_uri(self->view_) : nullptr;
    if (!pageUri || !isAppPageUri(pageUri)) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    self->bridge_->OnPageMessage(text);
    g_free(text);
  }

  // The view stays on the app's own pages; web addresses go to the user's browser.
  static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                               gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && isAppPageUri(uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    bool asked = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                 webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    if (asked) openInBrowser(uri);
    return TRUE;
  }

  static void LoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // From the commit on, messages come from the new document.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<AppWindow*>(data)->bridge_->OnPageReset();
  }

  static void WebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    static_cast<AppWindow*>(data)->bridge_->OnPageReset();
    webkit_web_view_load_uri(view, kPageUri);
  }

  // Keeps the editing entries of WebKit's menu and drops the rest; no menu when none is left.
  static gboolean ContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* item = items; item != nullptr; item = item->next) {
      auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
      if (!isEditingAction(webkit_context_menu_item_get_stock_action(entry))) webkit_context_menu_remove(menu, entry);
    }
    g_list_free(items);
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
  }

  // Ctrl + and Ctrl - zoom the page a step, Ctrl 0 back to its own size.
  static gboolean KeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<AppWindow*>(data);
    if (!self->view_ || (event->state & GDK_CONTROL_MASK) == 0) return FALSE;
    double zoom = webkit_web_view_get_zoom_level(self->view_);
    switch (event->keyval) {
      case GDK_KEY_plus:
      case GDK_KEY_equal:
      case GDK_KEY_KP_Add: zoom = steppedZoom(zoom, 1); break;
      case GDK_KEY_minus:
      case GDK_KEY_KP_Subtract: zoom = steppedZoom(zoom, -1); break;
      case GDK_KEY_0:
      case GDK_KEY_KP_0: zoom = 1.0; break;
      default: return FALSE;
    }
    webkit_web_view_set_zoom_level(self->view_, zoom);
    return TRUE;
  }

  static void Destroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<AppWindow*>(data);
    self->window_ = nullptr;
    self->view_ = nullptr;
    gtk_main_quit();
  }

  // SIGINT and SIGTERM close the window, so a run under way still finishes.
  static gboolean CloseOnSignal(gpointer data) {
    auto* self = static_cast<AppWindow*>(data);
    if (self->window_) gtk_widget_destroy(self->window_);
    return G_SOURCE_CONTINUE;
  }

  static gboolean RunScripts(gpointer data) {
    static_cast<AppWindow*>(data)->runScripts();
    return G_SOURCE_REMOVE;
  }
};

Result<std::unique_ptr<AppWindow>> AppWindow::Open(CommandDispatcher dispatch) {
  static char programName[] = "quillmarsh";
  std::array<char*, 2> argvStorage{programName, nullptr};
  int argc = 1;
  char** argv = argvStorage.data();
  GError* error = nullptr;
  if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &error)) {
    Error failure(error && error->message ? error->message : "cannot open display");
    if (error) g_error_free(error);
    return std::unexpected(failure);
  }
  std::unique_ptr<AppWindow> window(new AppWindow(std::move(dispatch)));
  window->build();
  return window;
}

AppWindow::AppWindow(CommandDispatcher dispatch)
    : bridge_(std::make_unique<Bridge>(std::move(dispatch), [this] { wake(); })) {}

AppWindow::~AppWindow() { Close(); }

void AppWindow::build() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), "Quillmarsh");
  gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kBackgroundCss, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  // Nothing of the page is kept on disk: the application's state lives in its data folder.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "app", serveAppRequest, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // A secure origin may write to the clipboard; the module script is fetched in CORS mode.
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::quillmarsh", G_CALLBACK(AppWindowSignals::ScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler(content, "quillmarsh");

  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(context);
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_web_view_set_background_color(view_, &kBackground);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(AppWindowSignals::DecidePolicy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(AppWindowSignals::LoadChanged), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(AppWindowSignals::WebProcessTerminated), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(AppWindowSignals::ContextMenu), this);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(AppWindowSignals::Destroyed), this);
  // On the window, so the keys work wherever the focus is and reach the view only when not ours.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(AppWindowSignals::KeyPress), this);

  chooser_ = std::make_unique<GtkFolderChooser>(GTK_WINDOW(window_));
  services_ = std::make_unique<DesktopServices>(
      [chooser = chooser_.get()](const std::string& title) { return chooser->Choose(title); });
}

void AppWindow::Run(const std::function<void()>& started) {
  g_unix_signal_add(SIGINT, AppWindowSignals::CloseOnSignal, this);
  g_unix_signal_add(SIGTERM, AppWindowSignals::CloseOnSignal, this);
  gtk_widget_show_all(window_);
  started();
  webkit_web_view_load_uri(view_, kPageUri);
  gtk_main();
}

void AppWindow::Close() {
  closed_ = true;
  if (chooser_) chooser_->Close();
  if (bridge_) bridge_->Stop();
}

void AppWindow::Emit(const std::string& name, const Json& payload) { bridge_->Emit(name, payload); }

void AppWindow::wake() {
  if (closed_ || wakePending_.exchange(true)) return;
  // Always queued, never run in place: g_main_context_invoke would run it on
  // this thread whenever the GTK thread is not inside its main loop.
  g_idle_add_full(G_PRIORITY_DEFAULT, AppWindowSignals::RunScripts, this, nullptr);
}

void AppWindow::runScripts() {
  wakePending_ = false;
  for (const std::string& script : bridge_->TakeScripts()) {
    if (!view_) return;
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

}  // namespace qm
