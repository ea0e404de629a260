// What an outside program shows on an X display, as a person would see it: when its main window is mapped,
// and when what the window shows comes to rest (the pictures it goes through, taken from the server).
#pragma once
#include <xcb/xcb.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

namespace benchpeer {

using TClock = std::chrono::steady_clock;

// A window's picture reduced to one hash per square of pixels: a change of the picture shows as the
// squares that changed, and a caret's blink as one or two.
struct TWindowPicture {
    TClock::time_point Taken;
    int Width = 0, Height = 0;
    std::vector<uint64_t> Squares;

    static constexpr int kSquare = 16;

    // The squares in which two pictures differ; all of them for pictures of different sizes.
    size_t Differing(const TWindowPicture& other) const
    {
        if (Width != other.Width || Height != other.Height)
            return std::max(Squares.size(), other.Squares.size());
        size_t n = 0;
        for (size_t i = 0; i < Squares.size(); ++i)
            n += Squares[i] != other.Squares[i];
        return n;
    }
};

class TXWindowWatch {
public:
    // Connects to display (":N"); Connected() says whether that worked. Listens for the top-level windows
    // that are mapped from now on.
    explicit TXWindowWatch(const std::string& display)
    {
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        pid_ = Atom("_NET_WM_PID");
        type_ = Atom("_NET_WM_WINDOW_TYPE");
        normal_ = Atom("_NET_WM_WINDOW_TYPE_NORMAL");
        xcb_flush(connection_);
    }
    ~TXWindowWatch() { xcb_disconnect(connection_); }
    TXWindowWatch(const TXWindowWatch&) = delete;
    TXWindowWatch& operator=(const TXWindowWatch&) = delete;

    bool Connected() const { return xcb_connection_has_error(connection_) == 0 && root_ != 0; }

    // Waits until process pid maps a main window (no splash, menu or tip); the window, or none when the
    // deadline passed first.
    std::optional<xcb_window_t> WaitForMainWindow(uint32_t pid, TClock::time_point deadline)
    {
        while (TClock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection_);
            if (!event) {
                pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
                if (::poll(&fd, 1, int(std::max<int64_t>(left.count(), 1))) < 0 || xcb_connection_has_error(connection_))
                    return std::nullopt;
                continue;
            }
            std::optional<xcb_window_t> found;
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!map->override_redirect && IsMainWindowOf(map->window, pid))
                    found = map->window;
            }
            std::free(event);
            if (found)
                return found;
        }
        return std::nullopt;
    }

    // The window's picture now; an empty one when the window is gone.
    TWindowPicture Take(xcb_window_t window)
    {
        TWindowPicture picture;
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry)
            return picture;
        const int width = geometry->width, height = geometry->height;
        std::free(geometry);
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(width), uint16_t(height), ~0u),
            nullptr);
        picture.Taken = TClock::now();
        if (!image)
            return picture;
        const int length = xcb_get_image_data_length(image);
        const uint8_t* data = xcb_get_image_data(image);
        if (length >= width * height * 4) {
            picture.Width = width;
            picture.Height = height;
            const int across = (width + TWindowPicture::kSquare - 1) / TWindowPicture::kSquare;
            const int down = (height + TWindowPicture::kSquare - 1) / TWindowPicture::kSquare;
            picture.Squares.assign(size_t(across) * size_t(down), 1469598103934665603ull);
            const int stride = length / height;
            for (int y = 0; y < height; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
                uint64_t* squares = picture.Squares.data() + size_t(y / TWindowPicture::kSquare) * size_t(across);
                for (int x = 0; x < width; ++x) {
                    uint64_t& h = squares[x / TWindowPicture::kSquare];
                    h = (h ^ (row[x] & 0xffffffu)) * 1099511628211ull;
                }
            }
        }
        std::free(image);
        return picture;
    }

    // Takes the window's picture over and over until it has rested for rest (no change beyond a few
    // squares) or the deadline passed; the pictures in which it changed, the first one first.
    std::vector<TWindowPicture> WatchUntilAtRest(xcb_window_t window, TClock::duration rest, TClock::time_point deadline)
    {
        std::vector<TWindowPicture> pictures{Take(window)};
        TClock::time_point lastChange = pictures.back().Taken;
        while (TClock::now() < deadline && TClock::now() - lastChange < rest) {
            TWindowPicture now = Take(window);
            if (now.Squares.empty())
                break;
            const size_t differing = now.Differing(pictures.back());
            if (differing == 0)
                continue;
            if (differing > kBlink)
                lastChange = now.Taken;
            pictures.push_back(std::move(now));
        }
        return pictures;
    }

    // When the window first showed what it shows at the end, give or take a caret's blink: the first
    // picture from which on every picture is within a few squares of the last.
    static TClock::time_point Settled(const std::vector<TWindowPicture>& pictures)
    {
        size_t first = pictures.size() - 1;
        while (first > 0 && pictures[first - 1].Differing(pictures.back()) <= kBlink)
            --first;
        return pictures[first].Taken;
    }

private:
    static constexpr size_t kBlink = 4; // squares a caret's blink or a cursor may change

    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    // The first 32-bit value of a window's property, if it has one.
    std::optional<uint32_t> Property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, name, type, 0, 1), nullptr);
        std::optional<uint32_t> value;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    }

    bool IsMainWindowOf(xcb_window_t window, uint32_t pid)
    {
        const std::optional<uint32_t> owner = Property(window, pid_, XCB_ATOM_CARDINAL);
        if (owner && *owner != pid)
            return false;
        const std::optional<uint32_t> type = Property(window, type_, XCB_ATOM_ATOM);
        return !type || *type == normal_;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pid_ = 0, type_ = 0, normal_ = 0;
};

} // namespace benchpeer
