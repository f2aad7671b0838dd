#include "condense/devices.h"

#include <cstdlib>

#include "common/devtab.h"
#include "common/msg.h"
#include "common/zalloc.h"
#include "condense/capdb.h"
#include "condense/tvqdb.h"

namespace {

// The operations of a family; the families without a database have no
// loader.
struct family_ops {
    int (*load)(int device_code, const char* database);
    void (*unload)();
    int (*xor_split)(int signal, int attribute);
    int (*out_polarity)(int signal, int attribute);
    int (*prog_polarity)(int signal, int attribute);
};

// The one mapping between the families with a database and their
// databases: the file, the selector of the capability-database reader
// (none for TVQ, which has a reader of its own), and the messages a
// failed load turns into (base + the reader's result, up to the highest
// result that has a message).
struct family_database {
    std::int16_t family;
    const char* file;
    int selector;
    int message_base;
    int highest_result;
};

constexpr family_database databases[] = {
    {family_kvl, "KVLEXMIN.PDF", vpdf_kvlexmin, 1700, 3},
    {family_tvq, "TVQPDF.PDF", -1, 1710, 4},
    {family_vexa, "VEXAPDF.PDF", vpdf_vexapdf, 1720, 3},
};
constexpr int database_count = sizeof databases / sizeof databases[0];

const family_database* database_of(int family) {
    for (const family_database& d : databases)
        if (d.family == family) return &d;
    return nullptr;
}

struct devices_state {
    std::int16_t family = family_none;
    bool kvl610 = false;
    bool vexa1 = false;
    bool vexa2 = false;
    device_fields device;
    const family_ops* ops = nullptr; // the installed operations (none: those of no family)
    bool loaded = false;            // the family's database holds the device
    tvq_device* tvq = nullptr;      // the TVQ device while loaded
    char* names[database_count] = {}; // the stored database names
    bool names_stored = false;
};

devices_state& st() {
    static devices_state s;
    return s;
}

std::int16_t field_number(int k) {
    return static_cast<std::int16_t>(std::strtol(devtab_field(k).c_str(), nullptr, 10));
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The attributes of an output: the own equation, .TRST, .J, .K, .R, .S,
// .T1, .T, .T2 and the XOR halves of the own equation and of .TRST.
bool is_output(int a) {
    return a == 0 || a == 53 || (a >= 606 && a <= 610) || a == 612 || a == 6105 || a == 10000 || a == 10053;
}

// Pins and nodes of the device: the signal numbers 1..P and P+1..P+N.
// Every signal of a design above P+N is an added pin, an added node or an
// extra, so the device's own counts tell pins and nodes apart.
bool is_pin(int s) { return s >= 1 && s <= st().device.pin_count; }
bool is_node(int s) {
    const device_fields& d = st().device;
    return s > d.pin_count && s <= d.pin_count + d.node_count;
}

// ---- loaders ----

int vpdf_selector(int family) {
    const family_database* d = database_of(family);
    return d ? d->selector : -1;
}

// The database name comes with the call; the readers open their own file.
int kvl_load(int, const char*) { return vpdf_load(pdf_device_name(), vpdf_selector(family_kvl)); }
int vexa_load(int, const char*) { return vpdf_load(pdf_device_name(), vpdf_selector(family_vexa)); }

int tvq_load(int, const char*) {
    std::string name = pdf_device_name();
    const tvq_result r = tvqpdf_load(name);
    if (r.status == 0)
        st().tvq = r.device;
    else
        tvq_free(r.device);
    return r.status;
}

void tvq_unload() {
    tvq_free(st().tvq);
    st().tvq = nullptr;
}

// ---- answers ----

int answer_0(int, int) { return 0; }
int answer_1(int, int) { return 1; }

int kvl_xor_split(int s, int a) {
    if (a == 0 || a == 10000) return vpdf_cell_attr(290, s, 1) == 0 && vpdf_cell_attr(140, s, 0) != 0;
    if (a == 53 || a == 10053) return vpdf_cell_attr(290, s, 1);
    return 0;
}

int kvl_out_polarity(int s, int a) {
    if (!is_output(a) || !vpdf_cell_attr(115, s, 0)) return 1;
    return vpdf_cell_attr(110, s, 0);
}

// The pin a node shares its first product-term row with, 0 for none.
int paired_pin(int node) {
    std::int16_t first = 0, second = 0;
    if (vpdf_pin_pair(node, first, second) == 0) return 0;
    return second == node ? first : second;
}

int kvl_prog_polarity(int s, int a) {
    if (is_output(a)) {
        if (is_pin(s)) return vpdf_cell_attr(370, s, 0);
        if (is_node(s)) return vpdf_cell_attr(370, paired_pin(s), 0);
        return 0;
    }
    return a == 50 && st().device.code == 214;
}

int tvq_out_polarity(int s, int a) {
    if (tvq_select('L'))
        for (int first = tvq_next_l(); first != 0; first = tvq_next_l())
            if (first == s) return 0;
    if (a != 0) return 1;
    const std::string name = pdf_device_name();
    return name == "105" || name == "167" || name == "168";
}

int vexa_prog_polarity(int, int a) {
    if (is_output(a)) return 1;
    return a == 50 && st().device.code == 231;
}

const family_ops kvl_ops = {kvl_load, vpdf_unload, kvl_xor_split, kvl_out_polarity, kvl_prog_polarity};
const family_ops tvq_ops = {tvq_load, tvq_unload, answer_0, tvq_out_polarity, answer_0};
const family_ops maxidie_ops = {nullptr, nullptr, answer_1, answer_1, answer_1};
const family_ops vexa_ops = {vexa_load, vpdf_unload, answer_0, answer_1, vexa_prog_polarity};
const family_ops none_ops = {nullptr, nullptr, answer_0, answer_1, answer_0};

const family_ops* ops_of(int family) {
    switch (family) {
    case family_kvl: return &kvl_ops;
    case family_tvq: return &tvq_ops;
    case family_maxidie: return &maxidie_ops;
    case family_vexa: return &vexa_ops;
    default: return &none_ops;
    }
}

const family_ops& ops() {
    const family_ops* installed = st().ops;
    return installed ? *installed : none_ops;
}

void report_devtab(int result) {
    fatal_if(result == -1, 1790);
    fatal_if(result != 0, 1795);
}

} // namespace

device_fields& device_info() { return st().device; }

void device_fields_from_record() {
    device_fields& d = st().device;
    d.code = field_number(1);
    d.name = devtab_field(2);
    d.pin_count = field_number(3);
    d.node_count = field_number(4);
}

void family_names_store() {
    devices_state& s = st();
    for (int i = 0; i < database_count; ++i) {
        zfree(s.names[i]);
        s.names[i] = strsave(databases[i].file);
        fatal_if(s.names[i] == nullptr, 1730);
    }
    s.names_stored = true;
}

void family_from_device(int device_code) {
    report_devtab(devtab_by_number(device_code));
    devices_state& s = st();
    const std::string name = devtab_field(2);
    s.family = starts_with(name, "KVL")       ? family_kvl
               : starts_with(name, "TVQ")     ? family_tvq
               : starts_with(name, "QLR")     ? family_qlr
               : starts_with(name, "MAXIDIE") ? family_maxidie
               : starts_with(name, "VEXA")    ? family_vexa
                                              : family_none;
    s.kvl610 = name == "KVL610" || name == "KVL630";
    s.vexa1 = starts_with(name, "VEXA1");
    s.vexa2 = starts_with(name, "VEXA2");
}

void family_setup(int device_code) {
    devices_state& s = st();
    family_unload(); // a database still loaded is released before another one is read
    family_from_device(device_code);
    fatal_if(s.family == family_none, 1700);
    fatal_if(s.family == family_qlr, 1785);
    s.ops = ops_of(s.family);
    if (!s.ops->load) return;
    if (!s.names_stored) family_names_store();

    const family_database* db = database_of(s.family);
    const char* name = s.names[db - databases];
    const int result = s.ops->load(device_code, name);
    if (result == 0) {
        s.loaded = true;
        return;
    }
    fatal_if(result <= db->highest_result, db->message_base + result);
}

void device_select(std::string_view name) {
    report_devtab(devtab_by_name(name));
    device_fields_from_record();
    family_setup(st().device.code);
}

void family_unload() {
    devices_state& s = st();
    if (!s.loaded) return;
    s.loaded = false;
    if (ops().unload) ops().unload();
}

int device_family() { return st().family; }
bool family_kvl610() { return st().kvl610; }
bool family_vexa1() { return st().vexa1; }
bool family_vexa2() { return st().vexa2; }

int family_pterm_limit() {
    const devices_state& s = st();
    if (s.vexa1) return 12;
    if (s.vexa2) return s.device.code == 231 ? 12 : 16;
    return 0;
}

int family_pterm_unit() {
    const devices_state& s = st();
    switch (s.family) {
    case family_kvl: return s.kvl610 ? 8 : 1;
    case family_vexa: return 4;
    default: return 1;
    }
}

std::string pdf_device_name() {
    const std::string& name = st().device.name;
    const std::size_t prefix = st().family == family_vexa ? 4 : 3;
    return name.size() > prefix ? name.substr(prefix) : std::string();
}

int cap_xor_split(int signal, int attribute) { return ops().xor_split(signal, attribute); }
int cap_out_polarity(int signal, int attribute) { return ops().out_polarity(signal, attribute); }
int cap_prog_polarity(int signal, int attribute) { return ops().prog_polarity(signal, attribute); }

void family_reset() {
    family_unload();
    devices_state& s = st();
    for (char*& n : s.names) zfree(n);
    s = devices_state{};
}
