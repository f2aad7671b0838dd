// Key tables: a handler per key and one for every other key. A program
// rebinds a key and gives the old handler back later:
//
//   auto old = tw::form_keys().bind(tw::key::pgdn, tw::fk_page_down);
//   ... read the table ...
//   tw::form_keys().bind(tw::key::pgdn, old);
#pragma once

#include <map>

namespace tw {

template <class Handler>
class key_table {
public:
    // Binds a key; returns the handler it had (empty when none).
    Handler bind(int key, Handler h) {
        Handler old;
        auto it = keys_.find(key);
        if (it != keys_.end()) old = it->second;
        if (h)
            keys_[key] = std::move(h);
        else if (it != keys_.end())
            keys_.erase(it);
        return old;
    }
    // The handler of a key, or nullptr when it has none of its own.
    const Handler* find(int key) const {
        auto it = keys_.find(key);
        return it == keys_.end() ? nullptr : &it->second;
    }
    // The handler of every key without one of its own.
    Handler bind_other(Handler h) {
        Handler old = std::move(other_);
        other_ = std::move(h);
        return old;
    }
    const Handler& other() const { return other_; }
    // The handler that a key reaches: its own or the one for other keys.
    const Handler* lookup(int key) const {
        if (const Handler* h = find(key)) return h;
        return other_ ? &other_ : nullptr;
    }
    void clear() {
        keys_.clear();
        other_ = Handler{};
    }

private:
    std::map<int, Handler> keys_;
    Handler other_;
};

} // namespace tw
