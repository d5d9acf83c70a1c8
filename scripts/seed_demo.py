#!/usr/bin/env python3
"""Seeds the Firestore emulator with a demo collection over several fandoms.

   seed_demo.py --firestore 127.0.0.1:PORT --cdn http://127.0.0.1:PORT --owner UID [--broken-image]

Each fandom gets sets with cover images, items with front and back images (nested
contentBack maps, Cids/Urls lists) and several variants; the owner holds prints of some
items. Every image URL points at the CDN peer. Projects are cleared first. With --broken-image,
the back image of the first owned item of the second fandom answers 404, so that fandom cannot
reach 100%.
"""
import argparse
import hashlib
import json
import urllib.request

FANDOMS = {
    "kolvex-prod-4b6e": ["Genesis Drop", "Night Market"],
    "rumblepup-prod-91c2": ["Pup Parade", "Muddy Paws", "Ball Chasers"],
    "whimsy-prod": ["Lantern Walk", "Mossy Hollow"],
    "glimmers-prod-2f58": ["First Light"],
}
ITEM_NAMES = ["Sparkle Fox", "Copper Owl", "Tide Runner", "Velvet Moth", "Ember Cub", "Quiet Heron"]
VARIANTS = ["Common", "Rare", "Legendary"]


def cid_for(url):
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


def seed(firestore, cdn, owner, broken_image=False):
    total_assets = 0
    for project, set_titles in FANDOMS.items():
        base = f"http://{firestore}/v1/projects/{project}/databases/(default)/documents"
        request("DELETE", f"http://{firestore}/emulator/v1/projects/{project}/databases/(default)/documents")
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
                    back += "?status=404"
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
            request("POST", f"{base}/sets?documentId={set_id}", {"fields": {k: value(v) for k, v in doc.items()}})
            # The collector owns every other item, in one or two variants.
            for i, item in enumerate(items):
                if i % 2:
                    continue
                for variant in variants[: 1 + (i // 2) % 2]:
                    print_no += 1
                    fields = {"ownerId": owner, "itemId": item["itemId"], "variantId": variant["variantId"],
                              "serial": print_no}
                    request("POST", f"{base}/prints?documentId={project}-print-{print_no}",
                            {"fields": {k: value(v) for k, v in fields.items()}})
                total_assets += 6
            total_assets += 1 + len(variants)
        # Someone else's print, which the demo account must never see.
        other = {"ownerId": "someone-else", "itemId": f"{project.split('-')[0]}-set-1-item-2",
                 "variantId": f"{project.split('-')[0]}-set-1-common"}
        request("POST", f"{base}/prints?documentId={project}-print-other",
                {"fields": {k: value(v) for k, v in other.items()}})
    print(f"[seed] {len(FANDOMS)} fandoms, about {total_assets} assets owned by {owner}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--firestore", required=True)
    parser.add_argument("--cdn", required=True)
    parser.add_argument("--owner", required=True)
    parser.add_argument("--broken-image", action="store_true")
    args = parser.parse_args()
    seed(args.firestore, args.cdn.rstrip("/"), args.owner, args.broken_image)
