#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target under fuzz/seeds/<target>/
from the archives and squeezed files of tests/reliability/fixtures, plus a
few hand-made inputs. Run it again after adding a fixture."""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "reliability", "fixtures")
SEEDS = os.path.join(HERE, "seeds")


def fixtures(*extensions):
    for name in sorted(os.listdir(FIXTURES)):
        if name.rsplit(".", 1)[-1].lower() in extensions:
            with open(os.path.join(FIXTURES, name), "rb") as f:
                yield name, f.read()


def members(archive):
    """(name, method, packed, crc, length) of each member header."""
    at = 0
    while at + 29 <= len(archive) and archive[at] == 0x1A and 0 < archive[at + 1] <= 9:
        method = archive[at + 1]
        name = archive[at + 2:at + 15].split(b"\0")[0].decode("latin-1")
        packed, _date, _time, crc, length = struct.unpack("<IHHHI", archive[at + 15:at + 29])
        yield name, method, archive[at + 29:at + 29 + packed], crc, length
        at += 29 + packed


def sq_body(sq):
    """The member-mode part of an SQ file: the node count on."""
    end = sq.index(b"\0", 4)
    return sq[end + 1:]


def xmodem_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
        crc &= 0xFFFF
    return crc


def library(members, cut=0):
    """An LBR library of (status, NAME.EXT, content) members, each padded
    to whole sectors with 1A bytes and dated 4 July 1984; cut bytes off its
    end."""
    sectors = (len(members) + 2) * 32 // 128 + 1
    directory = bytearray(b"\xff" * (sectors * 128))
    directory[0:32] = b"\0" + b" " * 11 + struct.pack("<HH", 0, sectors) + b"\0" * 16
    data, at = b"", sectors
    for i, (status, name, content) in enumerate(members):
        stem, _, ext = name.partition(".")
        count = (len(content) + 127) // 128
        member = content + b"\x1a" * (count * 128 - len(content))
        entry = bytes([status]) + stem.ljust(8).encode("latin-1") + ext.ljust(3).encode("latin-1")
        entry += struct.pack("<HHHHHHHB", at, count, xmodem_crc(member), 2377, 2377, 0x6DA5, 0x6DA5,
                             count * 128 - len(content))
        directory[(i + 1) * 32:(i + 2) * 32] = entry + b"\0" * 5
        data += member
        at += count
    whole = bytes(directory) + data
    return whole[:len(whole) - cut]


def raw_deflate(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()


def zip_archive(members, directory=True, prefix=b"", in_file=True, comment=b""):
    """A ZIP of (name, content, method, flags) members, stored (0) or
    deflated (8) here, or (name, content, method, flags, packed) with the
    data given; flag bit 3 puts the sizes after the data. Offsets count
    from the file's start when in_file, else from the archive's."""
    out, central = bytearray(prefix), b""
    base = 0 if in_file else len(prefix)
    for member in members:
        name, content, method, flags = member[:4]
        packed = member[4] if len(member) > 4 else (raw_deflate(content) if method == 8 else content)
        crc = zlib.crc32(content) & 0xFFFFFFFF
        after = flags & 8
        fields = struct.pack("<HHHHIII", flags, method, 0x6DA5, 0x08E4, *((0, 0, 0) if after else
                                                                          (crc, len(packed), len(content))))
        local = len(out)
        out += b"PK\3\4" + struct.pack("<H", 20) + fields + struct.pack("<HH", len(name), 0) + name + packed
        if after:
            out += b"PK\7\x08" + struct.pack("<III", crc, len(packed), len(content))
        central += b"PK\1\2" + struct.pack("<HHHHHHIIIHHHHHII", 20, 20, flags, method, 0x6DA5, 0x08E4, crc,
                                            len(packed), len(content), len(name), 0, 0, 0, 0, 0x20,
                                            local - base) + name
    if directory:
        at = len(out)
        out += central + b"PK\5\6" + struct.pack("<HHHHIIH", 0, 0, len(members), len(members), len(central),
                                                  at - base, len(comment)) + comment
    return bytes(out)


def main():
    seeds = {}

    def add(target, name, data):
        seeds.setdefault(target, {})[name] = data

    arcs = list(fixtures("arc"))
    sqs = [(n, d) for n, d in fixtures("tqt", "bqn", "sq") if d[:2] == b"\x76\xff"]
    for name, data in sqs:
        add("sq_file", name, data)
        add("sq_copy", name, data)
        add("sq_member", name, sq_body(data))
        add("squeeze_round_trip", name, b"\0" + data[2:])
        add("squeeze_commands", name, b"\0" + data[2:])
        add("squeeze_paths", name, b"\0" + data[2:])
    for name, data in arcs:
        add("arc_headers", name, data)
        add("squeeze_round_trip", name, b"\0" + data)
        add("squeeze_commands", name, b"\0" + data)
        add("squeeze_paths", name, b"\0" + data)
        for member, method, packed, crc, length in members(data):
            seed = bytes([method]) + struct.pack("<IH", length, crc) + packed
            add("member_source", f"{name}-{member}", seed)
            add("extract", f"{name}-{member}", seed)
            if method == 3:
                add("run_length", f"{name}-{member}", packed)
            if method == 4:
                add("sq_member", f"{name}-{member}", packed)
    for i, data in enumerate([b"A\x90\x05", b"\x90\x00", b"A\x90\x01B", b"A\x90\x02", b"A\x90\x00\x90\x03", b"\x90\x05A"]):
        add("run_length", f"edge-{i}", data)
    add("sq_file", "magic-only", b"\x76\xff")
    add("sq_file", "one-byte", b"\x76")
    add("sq_copy", "magic-only", b"\x76\xff")
    add("packed_copy", "crunched-magic", b"\x76\xfe")
    add("packed_copy", "crlzh-magic", b"\x76\xfd")
    add("sq_copy", "one-byte", b"\x76")
    sample = [(0, "README.TXT", b"hello, library\r\n"), (0xFE, "GONE.TXT", b"old"),
              (0, "SQ.TQT", b"\x76\xffpacked"), (0, "CR.TZT", b"\x76\xfepacked"), (0, "LZ.TYT", b"\x76\xfdpacked"),
              (0x42, "ODD.BIN", b"odd status"), (0, "EMPTY", b""), (0, "HI\xc2BIT.D\xc1T", b"attributes")]
    add("library_list", "sample", library(sample))
    add("library_list", "member-cut", library(sample, cut=100))
    add("library_list", "directory-cut", library(sample)[:100])
    add("library_list", "many", library([(0, f"M{i}.TXT", b"m") for i in range(130)]))
    ff = bytearray(library(sample))
    for entry in range(0, 9 * 32, 32):
        ff[entry + 18:entry + 32] = b"\xff" * 14
    add("library_list", "ff-fields", bytes(ff))
    text = b"".join(b"Line %d of the sample, packed and unpacked.\r\n" % (i * 7 % 13) for i in range(200))
    zips = [(b"STORED.TXT", b"stored bytes\r\n", 0, 0), (b"DEFLATED.TXT", text, 8, 0),
            (b"DOCS/", b"", 0, 0), (b"DOCS/../CON", b"x", 0, 0), (b"SECRET.TXT", b"hidden", 0, 1, b"e" * 18),
            (b"SHRUNK.TXT", b"AB", 1, 0, b"\x41\x84\x00"), (b"NEWER.DAT", b"abc", 99, 0, b"xyz")]
    add("zip_directory", "sample", zip_archive(zips, comment=b"comment\r\n"))
    add("zip_directory", "no-directory", zip_archive(zips, directory=False))
    add("zip_directory", "descriptor", zip_archive([zips[0], (b"AFTER.TXT", text, 8, 8), zips[1]], directory=False))
    add("zip_directory", "descriptor-directory", zip_archive([zips[0], (b"AFTER.TXT", text, 8, 8), zips[1]]))
    add("zip_directory", "stub", zip_archive(zips[:2], prefix=b"MZ" + b"\x90" * 2932))
    add("zip_directory", "shifted", zip_archive(zips[:2], prefix=b"\xe9" * 1000, in_file=False))
    add("zip_directory", "cut", zip_archive(zips)[:300])
    add("zip_directory", "empty", zip_archive([]))
    add("zip_directory", "many", zip_archive([(b"M%d.TXT" % i, b"m", 0, 0) for i in range(130)]))
    for i, (length, data) in enumerate([(len(text), raw_deflate(text)), (100, b"\xff\xff\xff"),
                                        (5, b"\x01\x05\x00\xfa\xffhello"), (len(text) + 9, raw_deflate(text))]):
        add("inflate", f"stream-{i}", struct.pack("<I", length)[:3] + bytes([7 + i, 3 + 40 * i, 0]) + data)
    add("arc_headers", "end-only", b"\x1a\x00")
    add("arc_headers", "unknown-method", b"\x1a\x85" + b"X.TXT".ljust(13, b"\0") + struct.pack("<IHHHI", 0, 0, 0, 0, 0) + b"\x1a\x00")
    # A file whose code needs more than 16 bits once scaled: Fibonacci counts.
    fib, a, b = b"", 1, 1
    for symbol in range(24):
        fib += bytes([0x40 + symbol, 0x20]) * min(a, 400)
        a, b = b, a + b
    add("squeeze_round_trip", "fibonacci", b"\x01\x03\x00" + fib)
    add("squeeze_commands", "fibonacci", b"\x01\x03\x00" + fib)
    add("squeeze_paths", "fibonacci", b"\x01\x03\x00" + fib)
    add("squeeze_round_trip", "long-runs", b"\x01\xff\x03" + b"\x90ab\x00\x00\x00\x00\xff")
    add("squeeze_commands", "long-runs", b"\x01\xff\x03" + b"\x90ab\x00\x00\x00\x00\xff")
    add("squeeze_paths", "long-runs", b"\x01\xff\x03" + b"\x90ab\x00\x00\x00\x00\xff")
    # The same text through other refill counts and output regions.
    for first in (0x02, 0x1C, 0x47, 0x8A, 0xB6, 0xFD):
        add("squeeze_paths", f"fibonacci-{first:02x}", bytes([first | 1, 0x03, 0x00]) + fib)
    for i, keys in enumerate([b"\x1b[A\x1b[B\x1bOP\x1b[15~\x1b[[A", b"\x1b\x1b[1;5C\x7fq", b"\x1b[?25h\x1bOM\x1bx",
                              b"\x1b[" + b"9" * 40 + b"~", b"\x1b\x03\x1bO"]):
        add("key_decoder", f"keys-{i}", struct.pack("<I", 0x80000001 if i % 2 else 0) + keys)
    # The path targets' trees of links (fuzz_support.h): one list of seeds
    # per target, named by a prefix and their place in the list.
    tree_seeds = [
        ("dos_path", "links", [
            b"C:\\OUTDIR\\SECRET.TXT\nC:\\OUTFILE\nC:\\DANGLING\nC:\\LOOPA\\X\nC:\\SELF\nC:\\DOT\\DOT\\A.TXT",
            b">D:\\UPLINK\nD:\\UPLINK\\A.TXT\nD:\\ALINK\n#D\nDEEPLINK\\F.TXT\nABSDEEP\\F.TXT",
            b">C:\\SUB\\DEEP\\ROOTLINK\nROOTLINK\\ETC\n>E:\\INNERLNK\nE:\\BACK\nC:\\OUTDIR\\NEW.TXT"]),
        ("log_spec", "logs", [
            b"C:\\OUTDIR\n..\nD:\\UPLINK\\*.TXT\n=C:\\SUB\\DEEP\n?..",
            b"D:DEEPLINK\\*.*\n=E:\\BACK\nZ:\\X\nC:\\DOT\\DOT\\SUB\n=..\\..",
            b"C:\\SUB\\DEEP\\ROOTLINK\nC:\\LOOPA\nE:\\INNERLNK\\*.TXT\n?E:",
            b"*.TXT\nSUB\\\nC:\\...\\\n\\X.Y.Z\\??.*\n..\\..\\.."]),
        ("drive_map", "drives", [
            b"C=c;D=c/SUB;E=c/My Dir", b" d = c/outdir ;c=c/dangling;C=c/loopa;x=.",
            b"C=c/SUB/absdeep;D=c/SUB/DEEP/rootlink;;=;9=c;E=outside/sub",
            b"c=/;C=c/self;Q=c/A.TXT;z=c\x00;D=c"]),
        ("fcb_mask", "masks", [
            b"*.*\nREADME     COMMANDCOM\xc1BCDEFGHTXT", b"C:?BC*.T?T\nABC     TXTXBC     TTT",
            b"Z:A.B\nA       B  ", b"ABCDEFGHIJ.KLMNO\nABCDEFGHKLM", b"..\\SUB\n..         "]),
        ("command_lookup", "settings", [
            b"\x01COMMAND\n/usr/bin\n\n\n|lpr -P x", b"\x03TOOL\n\n/bin/sh\nC:\\SUB\n/dev/null",
            b"\x01C:\\OUTEXE\n:\n\n\n| a=b cmd", b"\x01command\nC:\\SUB\\DEEP:/x:\n\nD:\\DEEPLINK\n|  exec echo",
            b"\x02\n\nmy shell\n\n|"]),
    ]
    for target, prefix, inputs in tree_seeds:
        for i, data in enumerate(inputs):
            add(target, f"{prefix}-{i}", data)
    for i, paths in enumerate([b"C:\\SUB\\DEEP\\F.TXT\nD:\\..\\..\\A.TXT\nE:NEW.TXT",
                               b">C:\\SUB\\DEEP\n..\\..\\..\\A.TXT\n#D\nDEEP\\F.TXT\n>..\\..",
                               b"C:\\LONGNA~1.TEX\nc:/my dir/inner/../INNERF~1.TXT\nC:\\UPPER.TXT\nC:\\upper.txt\nC:\\...\\X"]):
        add("dos_path", f"paths-{i}", paths)

    for target, files in seeds.items():
        folder = os.path.join(SEEDS, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name.lower().replace("/", "_")), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
