#!/usr/bin/env python3
"""Seeds the Firestore emulator with a demo collection over several fandoms.

   seed_demo.py --firestore 127.0.0.1:PORT --cdn http://127.0.0.1:PORT --owner UID [--broken-image]
                [--pictures-dir DIR --painter build/bin/fake-cdn] [--scale N]

Each fandom gets sets with cover images, items with front and back images (nested
contentBack maps, Cids/Urls lists) and several variants; the owner holds prints of some
items. Every image URL points at the CDN. Projects are cleared first. With --broken-image,
the back image of the first owned item of the second fandom answers 404, so that fandom cannot
reach 100%.

With --pictures-dir the CDN is a static web server whose root is DIR: the painter (fake-cdn's
--write-pictures mode) draws every picture into it, each document carries the CID of its
picture's bytes (CIDv1, raw leaf, as the daemon's add answers for a file of one block), and the
broken image is a path with no file. Without it the CDN is fake-cdn itself and the CIDs are only
CID-shaped. --scale N gives each fandom N times as many sets (about 147 assets times N).
"""
import argparse
import base64
import hashlib
import json
import os
import subprocess
import urllib.parse
import urllib.request

# The daemon's default chunk size: a file up to this size is one raw block.
CHUNK_SIZE = 256 * 1024

FANDOMS = {
    "kolvex-prod-4b6e": ["Genesis Drop", "Night Market"],
    "rumblepup-prod-91c2": ["Pup Parade", "Muddy Paws", "Ball Chasers"],
    "whimsy-prod": ["Lantern Walk", "Mossy Hollow"],
    "glimmers-prod-2f58": ["First Light"],
}
ITEM_NAMES = ["Sparkle Fox", "Copper Owl", "Tide Runner", "Velvet Moth", "Ember Cub", "Quiet Heron"]
VARIANTS = ["Common", "Rare", "Legendary"]


def raw_leaf_cid(data):
    # CIDv1, raw codec (0x55), sha2-256 multihash, in base32 with the "b" multibase prefix.
    if len(data) > CHUNK_SIZE:
        raise ValueError("a picture of more than one block has a dag-pb CID, not a raw leaf's")
    binary = bytes([0x01, 0x55, 0x12, 0x20]) + hashlib.sha256(data).digest()
    return "b" + base64.b32encode(binary).decode().lower().rstrip("=")


def shaped_cid(url):
    # A CIDv0-shaped reference as documents carry; the daemon answers the real CIDv1.
    alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"
    n = int.from_bytes(hashlib.sha256(url.encode()).digest(), "big")
    out = ""
    while n:
        n, r = divmod(n, 58)
        out = alphabet[r] + out
    return "Qm" + out[:44]


def value(v):
    if v is None:
        return {"nullValue": None}
    if isinstance(v, bool):
        return {"booleanValue": v}
    if isinstance(v, int):
        return {"integerValue": str(v)}
    if isinstance(v, str):
        return {"stringValue": v}
    if isinstance(v, list):
        return {"arrayValue": {"values": [value(x) for x in v]}}
    if isinstance(v, dict):
        return {"mapValue": {"fields": {k: value(x) for k, x in v.items()}}}
    raise TypeError(type(v))


def request(method, url, body=None):
    data = json.dumps(body).encode() if body is not None else None
    req = urllib.request.Request(url, data=data, method=method,
                                 headers={"Content-Type": "application/json", "Authorization": "Bearer owner"})
    with urllib.request.urlopen(req, timeout=30) as resp:
        return resp.read()


def image(cdn, *parts, size=None):
    url = f"{cdn}/img/" + "/".join(p.lower().replace(" ", "-") for p in parts) + ".png"
    return url + (f"?size={size}" if size else "")


def documents(cdn, owner, broken_image, scale, cid_for):
    """(project, collection, document id, fields) of the whole demo, and the number of assets owned."""
    out = []
    total_assets = 0
    for project, base_titles in FANDOMS.items():
        set_titles = [t if round_no == 0 else f"{t} {round_no + 1}" for round_no in range(scale) for t in base_titles]
        print_no = 0
        for s, title in enumerate(set_titles):
            set_id = f"{project.split('-')[0]}-set-{s + 1}"
            variants = []
            for v, vtitle in enumerate(VARIANTS[: 2 + (s % 2)]):
                url = image(cdn, project, set_id, "variant", vtitle)
                variants.append({"variantId": f"{set_id}-{vtitle.lower()}", "title": vtitle,
                                 "imageUrl": url, "imageCid": cid_for(url)})
            items = []
            for i in range(4 + s % 3):
                name = ITEM_NAMES[(i + s) % len(ITEM_NAMES)]
                item_id = f"{set_id}-item-{i + 1}"
                front = image(cdn, project, set_id, item_id, "front")
                background = image(cdn, project, set_id, item_id, "background")
                back = image(cdn, project, set_id, item_id, "back")
                if broken_image and project == list(FANDOMS)[1] and s == 0 and i == 0:
                    back = broken(back)
                glow = image(cdn, project, set_id, item_id, "glow")
                frames = [image(cdn, project, set_id, item_id, f"frame-{k}") for k in range(2)]
                items.append({
                    "itemId": item_id,
                    "title": f"{name} #{i + 1}",
                    "contentFront": [{"imageUrl": front, "imageCid": cid_for(front),
                                      "backgroundImageUrl": background, "backgroundImageCid": cid_for(background)}],
                    "contentBack": {"imageUrl": back, "imageCid": cid_for(back),
                                    "frame": {"glowUrl": glow, "glowCid": cid_for(glow)},
                                    "frameUrls": frames, "frameCids": [cid_for(u) for u in frames],
                                    "rarity": "standard"},
                })
            cover = image(cdn, project, set_id, "cover")
            doc = {"title": title, "imageUrl": cover, "imageCid": cid_for(cover),
                   "variants": variants, "items": items}
            out.append((project, "sets", set_id, doc))
            # The collector owns every other item, in one or two variants.
            for i, item in enumerate(items):
                if i % 2:
                    continue
                for variant in variants[: 1 + (i // 2) % 2]:
                    print_no += 1
                    fields = {"ownerId": owner, "itemId": item["itemId"], "variantId": variant["variantId"],
                              "serial": print_no}
                    out.append((project, "prints", f"{project}-print-{print_no}", fields))
                total_assets += 6
            total_assets += 1 + len(variants)
        # Someone else's print, which the demo account must never see.
        other = {"ownerId": "someone-else", "itemId": f"{project.split('-')[0]}-set-1-item-2",
                 "variantId": f"{project.split('-')[0]}-set-1-common"}
        out.append((project, "prints", f"{project}-print-other", other))
    return out, total_assets


def broken(url):
    # fake-cdn answers 404 when asked to; a static server for a path that has no file.
    return url + "?status=404" if broken.fake_cdn else url[: -len(".png")] + "-missing.png"


def paint(painter, pictures_dir, paths):
    """Draws the pictures of these URL paths into pictures_dir; returns each path's bytes."""
    subprocess.run([painter, "--write-pictures", pictures_dir], input="".join(p + "\n" for p in paths),
                   text=True, check=True, stdout=subprocess.DEVNULL)
    out = {}
    for path in paths:
        with open(os.path.join(pictures_dir, path.lstrip("/")), "rb") as f:
            out[path] = f.read()
    return out


def seed(firestore, cdn, owner, broken_image=False, pictures_dir=None, painter=None, scale=1):
    broken.fake_cdn = pictures_dir is None
    if pictures_dir is None:
        cid_for = shaped_cid
    else:
        # The URLs first (a dry run), then their pictures, then the documents with real CIDs.
        urls = []
        documents(cdn, owner, broken_image, scale, lambda url: urls.append(url) or "")
        paths = sorted({urllib.parse.urlsplit(u).path for u in urls if not u.endswith("-missing.png")})
        pictures = paint(painter, pictures_dir, paths)

        def cid_for(url):
            path = urllib.parse.urlsplit(url).path
            # The missing picture keeps a CID-shaped reference: there are no bytes to name.
            return raw_leaf_cid(pictures[path]) if path in pictures else shaped_cid(url)

    docs, total_assets = documents(cdn, owner, broken_image, scale, cid_for)
    for project in FANDOMS:
        request("DELETE", f"http://{firestore}/emulator/v1/projects/{project}/databases/(default)/documents")
    for project, collection, doc_id, fields in docs:
        base = f"http://{firestore}/v1/projects/{project}/databases/(default)/documents"
        request("POST", f"{base}/{collection}?documentId={doc_id}", {"fields": {k: value(v) for k, v in fields.items()}})
    print(f"[seed] {len(FANDOMS)} fandoms, about {total_assets} assets owned by {owner}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--firestore", required=True)
    parser.add_argument("--cdn", required=True)
    parser.add_argument("--owner", required=True)
    parser.add_argument("--broken-image", action="store_true")
    parser.add_argument("--pictures-dir", help="the static CDN's root, where the pictures are written")
    parser.add_argument("--painter", help="fake-cdn, which draws the pictures (with --pictures-dir)")
    parser.add_argument("--scale", type=int, default=1, help="sets per fandom, times the demo's")
    args = parser.parse_args()
    if bool(args.pictures_dir) != bool(args.painter):
        parser.error("--pictures-dir and --painter go together")
    if args.scale < 1:
        parser.error("--scale must be at least 1")
    seed(args.firestore, args.cdn.rstrip("/"), args.owner, args.broken_image, args.pictures_dir, args.painter,
         args.scale)
