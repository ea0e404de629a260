// Keys pressed in another program's windows on an X server of the test's own, as a person at that
// display would: key events of the server's own keyboard map sent to the window, which Qt gives to its
// focused widget (a box that is up takes them).
#pragma once
#include <xcb/xcb.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace bmtest {

class TXTypist {
public:
    static constexpr uint16_t kControl = XCB_MOD_MASK_CONTROL;
    static constexpr xcb_keysym_t kReturn = 0xff0d, kEscape = 0xff1b;

    explicit TXTypist(int display) : connection_(xcb_connect((":" + std::to_string(display)).c_str(), nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        first_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map =
            xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, first_, uint8_t(count)), nullptr);
        if (!map)
            return;
        perCode_ = map->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        symbols_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
        std::free(map);
    }
    ~TXTypist() { xcb_disconnect(connection_); }
    TXTypist(const TXTypist&) = delete;
    TXTypist& operator=(const TXTypist&) = delete;

    bool Connected() const { return !xcb_connection_has_error(connection_) && perCode_ > 0; }

    // A window manager runs on the display (it has set its check window on the root).
    bool WindowManaged()
    {
        static const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 1, sizeof name - 1, name), nullptr);
        if (!atom || atom->atom == XCB_NONE) {
            std::free(atom);
            return false;
        }
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool set = property && xcb_get_property_value_length(property) == 4;
        std::free(property);
        std::free(atom);
        return set;
    }

    // The window's title as the window manager shows it; "" when it has none.
    std::string NameOf(xcb_window_t window)
    {
        static const char name[] = "_NET_WM_NAME";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 1, sizeof name - 1, name), nullptr);
        std::string title;
        if (atom && atom->atom != XCB_NONE) {
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                nullptr);
            if (property)
                title.assign(static_cast<const char*>(xcb_get_property_value(property)),
                             size_t(xcb_get_property_value_length(property)));
            std::free(property);
        }
        std::free(atom);
        return title;
    }

    // The window that has the keyboard now (what the window manager focused).
    xcb_window_t Focus()
    {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return focus;
    }

    // A press and release of the key that gives sym unshifted, sent to the focused window.
    bool Key(xcb_keysym_t sym, uint16_t modifiers = 0)
    {
        const xcb_keycode_t code = CodeOf(sym);
        const xcb_window_t target = Focus();
        if (!code || target == XCB_NONE || target == XCB_INPUT_FOCUS_POINTER_ROOT)
            return false;
        Send(XCB_KEY_PRESS, code, modifiers, target);
        Send(XCB_KEY_RELEASE, code, modifiers, target);
        xcb_flush(connection_);
        return true;
    }
    // Lower-case letters, digits and blanks.
    bool Type(const std::string& text)
    {
        for (const char c : text)
            if (!Key(xcb_keysym_t(static_cast<unsigned char>(c))))
                return false;
        return true;
    }

private:
    xcb_keycode_t CodeOf(xcb_keysym_t sym) const
    {
        for (size_t i = 0; perCode_ && i < symbols_.size(); i += perCode_)
            if (symbols_[i] == sym)
                return xcb_keycode_t(first_ + i / perCode_);
        return 0;
    }
    void Send(uint8_t type, xcb_keycode_t code, uint16_t modifiers, xcb_window_t target)
    {
        xcb_key_press_event_t event{};
        event.response_type = type;
        event.detail = code;
        event.time = XCB_CURRENT_TIME;
        event.root = root_;
        event.event = target;
        event.child = XCB_NONE;
        event.same_screen = 1;
        event.state = modifiers;
        xcb_send_event(connection_, 0, target,
                       type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&event));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
    xcb_keycode_t first_ = 0;
    uint8_t perCode_ = 0;
    std::vector<xcb_keysym_t> symbols_;
};

} // namespace bmtest
