/*
 * Works out where the program's directories and files lie, on top of the platform's file
 * functions. Lookups do not fail: a directory that is not found becomes "." and a file that is not
 * found keeps its bare name, so errors show up only when the path is used.
 */
#include "zlmjoin/paths.h"

#include "platform/files.h"
#include "platform/process.h"

std::string find_dir(const std::string& base, const std::string& name) {
    std::string text = os_dos_path(base);
    const std::string n = os_dos_path(name);
    if (!n.empty() && n[0] != '/') text += "/";
    text += n;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (text.empty()) return ".";
    const std::string found = os_find_input(text);
    if (!os_is_dir(found)) return ".";
    return os_full_path(found);
}

std::string find_file(const std::string& directory, const std::string& name) {
    const std::string n = os_dos_path(name);
    if (n.empty()) return n;
    // A file reachable by the plain name wins over one in the directory, and it is returned as
    // found, without being made a full path.
    const std::string own = os_find_input(n);
    if (os_is_file(own)) return own;
    const std::string joined = os_find_input(join_path(directory, n));
    if (os_is_file(joined)) return os_full_path(joined);
    return n;
}

std::string join_path(const std::string& directory, const std::string& name) {
    if (directory.size() + name.size() + 1 >= 144) return name;
    if (directory.empty()) return name;
    if (directory.back() == '/' || (!name.empty() && name[0] == '/')) return directory + name;
    return directory + "/" + name;
}

int change_dir(const std::string& path) {
    const std::string p = os_dos_path(path);
    if (p.empty() || p == ".") return 0;
    const std::string here = os_current_dir();
    // Both the given and the full form are compared, so naming the present directory in either way
    // costs no change.
    if (!here.empty() && (p == here || os_full_path(p) == here)) return 0;
    return os_change_dir(p) ? 0 : 3;
}

void resolve_paths(zj_state& s, const char* kavrin) {
    zj_paths& p = s.paths;
    // The order matters: the three directories are built from k, and the file lookups after them
    // need those directories.
    p.k = kavrin ? find_dir(kavrin, "") : os_current_dir();
    if (p.k.empty()) p.k = ".";
    p.exe = find_dir(p.k, "EXE");
    p.dat = find_dir(p.k, "DAT");
    p.doc = find_dir(p.k, "DOC");
    p.editor = find_file(p.exe, s.opt.editor);
    p.syntree = find_file(p.exe, "SYNTREE.EXE");
    p.kavrin = find_file(p.exe, "KAVRIN.EXE");
    p.parse_msg = find_file(p.dat, "PARSE.MSG");
    p.zlmjoin_msg = find_file(p.dat, "ZLMJOIN.MSG");
    p.lookup_hlp = find_file(p.doc, "LOOKUP.HLP");
    // These two are joined without a lookup, so the files need not exist yet.
    p.swap = join_path(p.k, "ZLMJOIN.SWP");
    p.view = join_path(p.k, "ZLMJOIN.TMP");
}
