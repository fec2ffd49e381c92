#!/usr/bin/python3
"""Draws the product icon and the maker's logos (run once; the PNG/ICO files
are committed). Needs Debian's python3-pil and the DejaVu fonts."""
import io
import struct
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

ROOT = Path(__file__).resolve().parents[3]
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
BOOK = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
WHITE, LAVENDER, DARK, VIOLET = (255, 255, 255), (196, 181, 253), (28, 28, 30), (124, 58, 237)


def icon(size):
    """Rounded violet tile with five sound-wave bars."""
    s = 4  # draw large, scale down for smooth edges
    big = size * s
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    grad = Image.new("RGBA", (big, big))
    top, bottom = (139, 92, 246), (91, 33, 182)
    for y in range(big):
        t = y / (big - 1)
        grad.paste(tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,), (0, y, big, y + 1))
    mask = Image.new("L", (big, big), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, big - 1, big - 1), radius=int(big * 0.22), fill=255)
    img.paste(grad, (0, 0), mask)
    d = ImageDraw.Draw(img)
    heights = [0.28, 0.52, 0.72, 0.52, 0.28]
    bar_w = big * 0.09
    gap = big * 0.06
    total = len(heights) * bar_w + (len(heights) - 1) * gap
    x = (big - total) / 2
    for h in heights:
        hh = big * h
        y0 = (big - hh) / 2
        d.rounded_rectangle((x, y0, x + bar_w, y0 + hh), radius=bar_w / 2, fill=WHITE + (255,))
        x += bar_w + gap
    return img.resize((size, size), Image.LANCZOS)


def wave_mark(d, x, cy, h, colour):
    """Three bars, the maker's sign."""
    w = h * 0.16
    for i, f in enumerate((0.55, 1.0, 0.7)):
        bh = h * f
        bx = x + i * w * 1.7
        d.rounded_rectangle((bx, cy - bh / 2, bx + w, cy + bh / 2), radius=w / 2, fill=colour)
    return x + 3 * w * 1.7


def word_logo(main, accent):
    s = 4
    w, h = 400 * s, 81 * s
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    x = wave_mark(d, 6 * s, h / 2, 62 * s, accent + (255,)) + 10 * s
    big = ImageFont.truetype(BOLD, 44 * s)
    small = ImageFont.truetype(BOOK, 17 * s)
    d.text((x, 4 * s), "BRAMLIN", font=big, fill=main + (255,))
    sx = x + 2 * s
    for ch in "STUDIOS NORD":
        d.text((sx, 56 * s), ch, font=small, fill=accent + (255,))
        sx += d.textlength(ch, font=small) + 4 * s
    return img.resize((400, 81), Image.LANCZOS)


def mark_logo(main, accent):
    s = 4
    w, h = 291 * s, 64 * s
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    x = wave_mark(d, 4 * s, h / 2, 56 * s, accent + (255,)) + 12 * s
    font = ImageFont.truetype(BOLD, 46 * s)
    d.text((x, 2 * s), "BSN", font=font, fill=main + (255,))
    return img.resize((291, 64), Image.LANCZOS)


def write_ico(path, sizes):
    """ICO with every image stored as PNG."""
    blobs = []
    for size in sizes:
        buf = io.BytesIO()
        icon(size).save(buf, "PNG", optimize=True)
        blobs.append((size, buf.getvalue()))
    out = struct.pack("<HHH", 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for size, data in blobs:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in blobs)
    path.write_bytes(out)


def main():
    assets = ROOT / "dist" / "assets"
    (assets / "appicons").mkdir(parents=True, exist_ok=True)
    for size in (180, 512):
        icon(size).save(assets / "appicons" / f"orvane-voice-assistant-{size}.png", optimize=True)
    word_logo(WHITE, LAVENDER).save(assets / "logo-word-white.png", optimize=True)
    word_logo(DARK, VIOLET).save(assets / "logo-word-dark.png", optimize=True)
    mark_logo(WHITE, LAVENDER).save(assets / "logo-mark-white.png", optimize=True)
    mark_logo(DARK, VIOLET).save(assets / "logo-mark-dark.png", optimize=True)
    icons = ROOT / "shell" / "icons"
    icon(512).save(icons / "icon.png", optimize=True)
    write_ico(icons / "icon.ico", (16, 24, 32, 48, 64, 256))


if __name__ == "__main__":
    main()
