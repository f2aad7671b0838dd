/*
 * Finds a device among the "=DEV " lines of the database and takes it into the run state. Both
 * lookups go through find_device with their own test. It scans the same file the messages come
 * from, so it rewinds before and after, and a lookup must not run in the middle of another scan.
 */
#include <cctype>
#include <sstream>

#include "placer/msg.h"
#include "placer/passes.h"

namespace placer {

namespace {

template <typename Pred>
std::optional<device_line> find_device(Pred want) {
    db_rewind();
    std::string line;
    std::optional<device_line> found;
    while (!found && db_read_line(line)) {
        if (line.compare(0, 5, "=DEV ") != 0) continue;
        std::istringstream in(line.substr(5));
        device_line d;
        // A line with a missing or unreadable figure is passed over without a message, and the
        // search goes on.
        if (!(in >> d.code >> d.name >> d.pins >> d.blocks >> d.cells >> d.pterms >> d.iocells >> d.inputs)) continue;
        // Figures outside the tables' sizes make no device.
        if (d.pins < 1 || d.pins > 84 || d.blocks < 1 || d.blocks > max_blocks || d.cells < 1 || d.cells > max_cell ||
            d.pterms < 0 || d.pterms > 60 || d.iocells < 0 || d.iocells > d.cells || d.inputs < 0 || d.inputs > 120)
            continue;
        // The first line that passes the limits and the test wins; later duplicates are not
        // reached.
        if (want(d)) found = d;
    }
    db_rewind();
    return found;
}

bool same_blind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

std::optional<device_line> find_device_code(int code) {
    return find_device([code](const device_line& d) { return d.code == code; });
}

std::optional<device_line> find_device_name(std::string_view name) {
    return find_device([name](const device_line& d) { return same_blind(d.name, name); });
}

void use_device(const device_line& d) {
    R.dev = d;
    R.have_dev = true;
    R.device_code = static_cast<std::int16_t>(d.code);
    // Msg works out its error limit from this count.
    R.pin_count = static_cast<std::int16_t>(d.pins);
}

void rd_err(std::string_view reason, long line) { Msg("RD.ERR", reason, Int_str(line)); }

}  // namespace placer
