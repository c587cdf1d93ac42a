#!/usr/bin/python3
"""Writes small image files as other software makes them, for make_seeds.

    producer_seeds.py FOLDER

Each file is named PRODUCER-WHAT.EXT, the extension naming its format (png,
tga, tif, bmp, ico). ImageMagick, GraphicsMagick, netpbm, libvips and Pillow
each write the layouts they write by default and the ones their options
offer; a producer that is missing or refuses a layout is skipped. Then
run-length TARGA files whose pixel bytes are fewer than one pixel a row,
made byte by byte: the library's run-length reader sizes its buffer as the
bytes after the header over the height.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

from PIL import Image

WIDTH, HEIGHT = 13, 10


def source_images():
    """RGBA, RGB, grey and palette images whose pixels vary by position, with
    a clear quarter and a half-transparent band."""
    rgba = Image.new("RGBA", (WIDTH, HEIGHT))
    for y in range(HEIGHT):
        for x in range(WIDTH):
            alpha = 0 if x < WIDTH // 2 and y < HEIGHT // 2 else (255 if y > 6 else 128)
            rgba.putpixel((x, y), ((x * 37 + 5) % 256, (y * 29 + 3) % 256, (x * y * 7) % 256, alpha))
    return {
        "rgba": rgba,
        "rgb": rgba.convert("RGB"),
        "grey": rgba.convert("L"),
        "greyalpha": rgba.convert("LA"),
        "palette": rgba.convert("RGB").convert("P", palette=Image.ADAPTIVE, colors=16),
        "bilevel": rgba.convert("1"),
    }


def run(arguments):
    if shutil.which(arguments[0]) is None:
        return False
    return subprocess.run(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def pillow(out, images):
    saves = [
        ("png", "rgba", {}), ("png", "grey", {}), ("png", "palette", {}), ("png", "bilevel", {}),
        ("png", "greyalpha", {}), ("png", "rgb", {"interlace": 1}),
        ("tga", "rgba", {}), ("tga", "rgb", {"rle": True}), ("tga", "rgba", {"rle": True}),
        ("tga", "grey", {"rle": True}), ("tga", "palette", {"rle": True}), ("tga", "greyalpha", {}),
        ("tif", "rgba", {"compression": "tiff_lzw"}), ("tif", "rgb", {"compression": "tiff_adobe_deflate"}),
        ("tif", "grey", {"compression": "packbits"}), ("tif", "greyalpha", {}), ("tif", "palette", {}),
        ("tif", "bilevel", {"compression": "group4"}),
        ("bmp", "rgb", {}), ("bmp", "palette", {}), ("bmp", "grey", {}), ("bmp", "bilevel", {}),
        ("ico", "rgba", {"sizes": [(16, 16), (32, 32)]}),
    ]
    made = 0
    for extension, kind, options in saves:
        name = "pillow-%s-%s%s.%s" % (kind, "-".join(sorted(options)) or "plain", "", extension)
        format_name = {"tif": "TIFF", "tga": "TGA", "ico": "ICO", "png": "PNG", "bmp": "BMP"}[extension]
        try:
            images[kind].save(os.path.join(out, name), format_name, **options)
            made += 1
        except (OSError, ValueError, KeyError):
            pass
    try:
        first = images["rgba"]
        first.save(os.path.join(out, "pillow-pages.tif"), "TIFF", save_all=True,
                   append_images=[images["grey"], images["palette"]], compression="tiff_lzw")
        made += 1
    except (OSError, ValueError):
        pass
    return made


def magick(program, out, sources):
    """ImageMagick's convert or GraphicsMagick's gm convert."""
    command = ["/usr/bin/convert"] if program == "imagemagick" else ["gm", "convert"]
    jobs = [
        ("rgba", [], "png"), ("grey", [], "png"), ("rgb", ["-depth", "16"], "png"),
        ("palette", ["-colors", "8"], "png"),
        ("rgba", [], "tga"), ("rgb", ["-compress", "RLE"], "tga"), ("rgba", ["-compress", "RLE"], "tga"),
        ("grey", ["-compress", "RLE"], "tga"), ("palette", ["-type", "Palette", "-compress", "RLE"], "tga"),
        ("rgba", ["-compress", "LZW"], "tif"), ("rgb", ["-compress", "Zip"], "tif"),
        ("grey", ["-depth", "16"], "tif"), ("rgba", ["-colorspace", "CMYK"], "tif"),
        ("palette", ["-type", "Palette"], "tif"), ("rgb", ["-compress", "JPEG"], "tif"),
        ("bilevel", ["-compress", "Group4"], "tif"),
        ("rgba", [], "bmp"), ("rgb", ["-type", "Palette", "-compress", "RLE"], "bmp"),
        ("rgb", [], "bmp3:bmp"), ("rgba", ["-define", "bmp:format=bmp4"], "bmp"),
        ("rgba", ["-define", "icon:auto-resize=16,32"], "ico"), ("palette", [], "ico"),
    ]
    made = 0
    for index, (kind, options, target) in enumerate(jobs):
        prefix, _, extension = target.rpartition(":")
        name = "%s-%d-%s.%s" % (program, index, kind, extension)
        destination = os.path.join(out, name)
        if run(command + [sources[kind]] + options + [(prefix + ":" if prefix else "") + destination]):
            made += 1
    pages = os.path.join(out, program + "-pages.tif")
    if run(command + [sources["rgba"], sources["grey"], sources["palette"], "-adjoin", pages]):
        made += 1
    return made


def netpbm(out, sources, scratch):
    made = 0
    colour, grey, alpha = (os.path.join(scratch, name) for name in ("colour.ppm", "grey.pgm", "alpha.pgm"))
    if not (run(["/usr/bin/convert", sources["rgb"], colour]) and run(["/usr/bin/convert", sources["grey"], grey])
            and run(["/usr/bin/convert", sources["rgba"], "-alpha", "extract", alpha])):
        return 0
    jobs = [
        (["pamtotga"], colour, "tga"), (["pamtotga", "-rle"], colour, "tga"), (["pamtotga", "-cmap"], grey, "tga"),
        (["pamtotga", "-cmap16"], colour, "tga"), (["pamtotga", "-rle", "-mono"], grey, "tga"),
        (["pnmtotiff", "-lzw"], colour, "tif"), (["pnmtotiff", "-packbits"], grey, "tif"),
        (["pnmtotiffcmyk"], colour, "tif"),
        (["ppmtobmp", "-bpp", "8"], colour, "bmp"), (["ppmtobmp", "-bpp", "24"], colour, "bmp"),
        (["pnmtopng"], grey, "png"), (["pnmtopng", "-alpha", alpha], colour, "png"),
        (["ppmtowinicon"], colour, "ico"),
    ]
    for index, (command, source, extension) in enumerate(jobs):
        destination = os.path.join(out, "netpbm-%d-%s.%s" % (index, command[0], extension))
        with open(source, "rb") as given, open(destination, "wb") as written:
            ok = shutil.which(command[0]) is not None and subprocess.run(
                command + [source] if command[0] == "ppmtowinicon" else command,
                stdin=given, stdout=written, stderr=subprocess.DEVNULL).returncode == 0
        if ok and os.path.getsize(destination) > 0:
            made += 1
        else:
            os.remove(destination)
    return made


def vips(out, sources):
    jobs = [
        ("rgba", "png", ""), ("grey", "png", "[bitdepth=4]"), ("rgb", "tif", "[compression=lzw]"),
        ("rgba", "tif", "[compression=deflate,tile,tile-width=16,tile-height=16]"),
        ("rgb", "tif", "[compression=jpeg]"), ("grey", "tif", "[pyramid,tile,tile-width=16,tile-height=16]"),
    ]
    made = 0
    for index, (kind, extension, options) in enumerate(jobs):
        destination = os.path.join(out, "vips-%d-%s.%s" % (index, kind, extension))
        if run(["vips", "copy", sources[kind], destination + options]):
            made += 1
    return made


def thin_targa(image_type, width, height, depth, pixels, colour_map=b"", map_entry_bits=0, descriptor=0):
    """A TARGA with the given pixel bytes, fewer than one pixel a row."""
    has_map = 1 if colour_map else 0
    entries = len(colour_map) * 8 // map_entry_bits if has_map else 0
    header = struct.pack("<BBBHHBHHHHBB", 0, has_map, image_type, 0, entries, map_entry_bits,
                         0, 0, width, height, depth, descriptor)
    return header + colour_map + pixels


def thin_targas(out):
    files = {
        # A run of 7 and a run of 1 to a packet walk; 8 bytes over 8 rows.
        "rle16-1x8": thin_targa(10, 1, 8, 16, bytes([0x86, 0x41, 0x81, 0x80, 0x41, 0x41, 0x00, 0x00])),
        # One run packet over 4 rows: no whole byte a row.
        "rle-grey-1x4": thin_targa(11, 1, 4, 8, bytes([0x87, 0x41])),
        "rle24-2x16": thin_targa(10, 2, 16, 24, bytes([0x9f, 1, 2, 3, 0x80, 4, 5, 6])),
        "rle32-1x12": thin_targa(10, 1, 12, 32, bytes([0x8b, 1, 2, 3, 4, 0x00, 5, 6, 7, 8])),
        "rle15-3x9": thin_targa(10, 3, 9, 15, bytes([0x9a, 0x1f, 0x7c])),
        "rle-mapped-2x8": thin_targa(9, 2, 8, 8, bytes([0x8f, 0x01]), bytes(range(12)), 24),
        "rle16-top-1x8": thin_targa(10, 1, 8, 16, bytes([0x86, 0x41, 0x81, 0x80, 0x41, 0x41, 0x00, 0x00]),
                                    descriptor=0x20),
    }
    for name, data in files.items():
        with open(os.path.join(out, "thin-%s.tga" % name), "wb") as written:
            written.write(data)
    return len(files)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: producer_seeds.py FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        sources = {}
        for kind, image in source_images().items():
            sources[kind] = os.path.join(scratch, kind + ".png")
            image.save(sources[kind])
        counts = {
            "Pillow": pillow(out, source_images()),
            "ImageMagick": magick("imagemagick", out, sources),
            "GraphicsMagick": magick("graphicsmagick", out, sources),
            "netpbm": netpbm(out, sources, scratch),
            "libvips": vips(out, sources),
            "thin run-length TARGA": thin_targas(out),
        }
    print(", ".join("%s %d" % item for item in counts.items()) + " files written to " + out)


if __name__ == "__main__":
    main()
