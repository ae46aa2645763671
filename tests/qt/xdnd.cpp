// SPDX-License-Identifier: MIT
#include "xdnd.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace xtest {
namespace {

// The highest protocol version offered. DropFiles lowers it to what the target announces, so a
// target at 4 is spoken to as 4 and one at 6 as 5.
constexpr uint32_t kVersion = 5;

struct Atoms {
  xcb_atom_t aware, enter, position, status, drop, finished, leave, selection, actionCopy, uriList;
};

// The 0 asks the server to create a name it does not know yet, so XCB_ATOM_NONE comes back only
// when the request itself failed.
xcb_atom_t Intern(xcb_connection_t *c, const char *name) {
  xcb_intern_atom_reply_t *r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return atom;
}

// "file://" and the path, every byte but the unreserved ones and '/' as %XX.
std::string Uri(const std::string &path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // The bytes are taken as unsigned so that those above 127 are valid for isalnum and index hex
  // within 0 to 15. A space, 0x20, becomes "%20" and the UTF-8 byte 0xC3 becomes "%C3".
  for (unsigned char ch : path) {
    if (std::isalnum(ch) || std::strchr("/-._~", ch)) {
      uri += char(ch);
    } else {
      uri += '%';
      uri += hex[ch >> 4];
      uri += hex[ch & 15];
    }
  }
  return uri;
}

void Send(xcb_connection_t *c, xcb_window_t to, xcb_atom_t type, const uint32_t (&data)[5]) {
  xcb_client_message_event_t ev;
  std::memset(&ev, 0, sizeof ev);
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = to;
  ev.type = type;
  std::memcpy(ev.data.data32, data, sizeof data);
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events that client has selected.
  xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
  // xcb only queues requests. Without the flush Await could poll for an answer to a message that
  // never left.
  xcb_flush(c);
}

// Hands the uri list to whoever asks for the XDND selection (the target
// does, to see what is dragged and to take the drop).
void Answer(xcb_connection_t *c, const xcb_selection_request_event_t *req, const Atoms &a,
            const std::string &list) {
  xcb_selection_notify_event_t n;
  std::memset(&n, 0, sizeof n);
  n.response_type = XCB_SELECTION_NOTIFY;
  n.time = req->time;
  n.requestor = req->requestor;
  n.selection = req->selection;
  n.target = req->target;
  // The notice starts out as a refusal: a property of None tells the requestor that the conversion
  // failed. Only the branch below turns it into a success.
  n.property = XCB_ATOM_NONE;
  if (req->target == a.uriList && req->property != XCB_ATOM_NONE) {
    // The data has to be in the property before the notice goes out, since the requestor reads it
    // as soon as it is told.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, req->property, a.uriList, 8,
                        uint32_t(list.size()), list.data());
    n.property = req->property;
  }
  xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&n));
  xcb_flush(c);
}

// Handles events until done says the message it waits for came, answering
// selection requests meanwhile; false after timeoutMs.
bool Await(xcb_connection_t *c, const Atoms &a, const std::string &list, int timeoutMs,
           const std::function<bool(const xcb_client_message_event_t &)> &done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The queue is emptied before poll sleeps, because xcb may already have read events from the
    // socket, and then the descriptor would not show as readable. Client messages that done turns
    // down are dropped, not kept for a later Await.
    while (xcb_generic_event_t *ev = xcb_poll_for_event(c)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> hold(ev, &std::free);
      // The top bit marks events made by SendEvent, as the target's XDND messages are. It is
      // masked off so that they compare equal to the plain type.
      uint8_t type = ev->response_type & 0x7F;
      if (type == XCB_SELECTION_REQUEST)
        Answer(c, reinterpret_cast<xcb_selection_request_event_t *>(ev), a, list);
      else if (type == XCB_CLIENT_MESSAGE && done(*reinterpret_cast<xcb_client_message_event_t *>(ev)))
        return true;
    }
    if (xcb_connection_has_error(c)) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
    // Sleeps at most 100 ms at a time, less near the deadline, then looks at the queue, the
    // connection and the clock again.
    poll(&p, 1, int(std::min<long long>(left.count(), 100)));
  }
}

}  // namespace

// Works in a fixed order: read the target's version, find the drop point, own the selection, then
// enter, position, wait for the status, drop and wait for the finish. Each wait lasts up to 5
// seconds. On any return hold disconnects, and with that the server drops the source window and
// its selection. Every failure writes to *error, so it must not be null.
bool DropFiles(const std::string &display, unsigned long window,
               const std::vector<std::string> &paths, std::string *error) {
  int screenNumber = 0;
  xcb_connection_t *c = xcb_connect(display.c_str(), &screenNumber);
  // xcb_connect returns an object even when it fails, and that one has to be disconnected too, so
  // hold takes it before the error check.
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> hold(c, &xcb_disconnect);
  if (xcb_connection_has_error(c)) return *error = "no connection to " + display, false;
  xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  Atoms a = {Intern(c, "XdndAware"),    Intern(c, "XdndEnter"),  Intern(c, "XdndPosition"),
             Intern(c, "XdndStatus"),   Intern(c, "XdndDrop"),   Intern(c, "XdndFinished"),
             Intern(c, "XdndLeave"),    Intern(c, "XdndSelection"), Intern(c, "XdndActionCopy"),
             Intern(c, "text/uri-list")};
  xcb_window_t target = xcb_window_t(window);

  // The target says which version of the protocol it speaks.
  xcb_get_property_reply_t *aware = xcb_get_property_reply(
      c, xcb_get_property(c, 0, target, a.aware, XCB_ATOM_ATOM, 0, 1), nullptr);
  // A missing or short property counts as version 0 and so fails the check below.
  uint32_t version = aware && xcb_get_property_value_length(aware) >= 4
                         ? *static_cast<uint32_t *>(xcb_get_property_value(aware))
                         : 0;
  std::free(aware);
  if (version < 3) return *error = "the window is not XdndAware", false;
  version = std::min(version, kVersion);

  // The middle of the window, in root coordinates.
  xcb_get_geometry_reply_t *geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, target), nullptr);
  if (geo == nullptr) return *error = "no such window", false;
  xcb_translate_coordinates_reply_t *at = xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, target, screen->root, int16_t(geo->width / 2), int16_t(geo->height / 2)),
      nullptr);
  std::free(geo);
  if (at == nullptr) return *error = "no position for the window", false;
  // x goes in the high half and y in the low half: (100, 50) gives 0x00640032. The casts to
  // uint16_t keep a negative y from spreading its sign bits over x.
  uint32_t rootXY = uint32_t(uint16_t(at->dst_x)) << 16 | uint16_t(at->dst_y);
  std::free(at);

  // The source: a window of our own that owns the XDND selection.
  xcb_window_t source = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, source, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  // The selection is owned before the first message, because the target may ask for the list as
  // soon as it hears of the drag.
  xcb_set_selection_owner(c, source, a.selection, XCB_CURRENT_TIME);
  std::string list;
  for (const std::string &p : paths) list += Uri(p) + "\r\n";

  // The version sits in the top byte, so 5 is sent as 0x05000000. The low bit stays clear, which
  // says that the types offered are all in this message; here that is just the uri list.
  Send(c, target, a.enter, {source, version << 24, a.uriList, 0, 0});
  Send(c, target, a.position, {source, 0, rootXY, XCB_CURRENT_TIME, a.actionCopy});
  bool accepted = false;
  // Messages of another type or from another window are passed over, so only this target's status
  // ends the wait. Bit 0 of its flags says whether it would take a drop here.
  if (!Await(c, a, list, 5000, [&](const xcb_client_message_event_t &m) {
        if (m.type != a.status || m.data.data32[0] != target) return false;
        accepted = (m.data.data32[1] & 1) != 0;
        return true;
      }))
    return *error = "no XdndStatus from the window", false;
  if (!accepted) {
    // A refused drag is still ended with a leave, so that the target can forget the drag it was
    // told about.
    Send(c, target, a.leave, {source, 0, 0, 0, 0});
    return *error = "the window refused the drag", false;
  }
  Send(c, target, a.drop, {source, 0, XCB_CURRENT_TIME, 0, 0});
  bool took = false;
  // Targets commonly fetch the list only after the drop, so this wait also has to serve their
  // selection requests.
  if (!Await(c, a, list, 5000, [&](const xcb_client_message_event_t &m) {
        if (m.type != a.finished || m.data.data32[0] != target) return false;
        // The accepted bit exists from version 5 on. With an older target the arrival of the
        // message is all there is to go by.
        took = version < 5 || (m.data.data32[1] & 1) != 0;
        return true;
      }))
    return *error = "no XdndFinished from the window", false;
  if (!took) return *error = "the window did not take the drop", false;
  return true;
}

}  // namespace xtest
