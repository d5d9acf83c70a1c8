#!/usr/bin/env python3
"""Seeds one project of the Firestore emulator with a very large collection (the "whale").

   seed_whale.py --firestore 127.0.0.1:PORT --project P --cdn http://127.0.0.1:PORT --owner UID
                 [--sets 6000] [--items 25000]

Every set has three variants with images, a cover image, the owned items spread evenly over the
sets (each with a front, a background and a back image) and one item nobody here owns. The owner
holds one print of every owned item, and a second one (another variant) of every fifth. Another
collector's prints sit beside them and must never be read as the owner's. The documents go in
through the REST commit call, several hundred writes a request on a few connections at once.

Prints one line: "[seed] SETS sets, ITEMS items, PRINTS prints, ASSETS assets" where ASSETS is
the number of distinct (owner key, URL) pairs the app enqueues for the owner.
"""
import argparse
import concurrent.futures
import http.client
import json

BATCH = 400
CONNECTIONS = 4
CID = "bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy"


def value(v):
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


def collection(cdn, owner, n_sets, n_items):
    """Yields (collection, document id, fields); returns nothing. Counts go to the caller."""
    per_set, extra = divmod(n_items, n_sets)
    counts = {"sets": 0, "items": 0, "prints": 0, "assets": 0}
    docs = []
    for s in range(n_sets):
        set_id = f"whale-set-{s:05d}"
        img = lambda *parts: f"{cdn}/img/whale/{set_id}/" + "/".join(parts) + ".png"
        variants = [{"variantId": f"{set_id}-v{v}", "title": f"Variant {v}", "imageUrl": img(f"variant-{v}"),
                     "imageCid": CID} for v in range(3)]
        owned = per_set + (1 if s < extra else 0)
        items = []
        for i in range(owned + 1):
            item_id = f"{set_id}-item-{i}"
            items.append({
                "itemId": item_id,
                "title": f"Whale Item {s} {i}",
                "contentFront": [{"imageUrl": img(item_id, "front"), "imageCid": CID,
                                  "backgroundImageUrl": img(item_id, "background"), "backgroundImageCid": CID}],
                "contentBack": {"art": {"imageUrl": img(item_id, "back"), "imageCid": CID},
                                "story": f"The story of item {i} of set {s}", "rarity": 1 + i % 5},
            })
        docs.append(("sets", set_id, {"title": f"Whale Set {n_sets - s:05d}", "imageUrl": img("cover"),
                                      "imageCid": CID, "variants": variants, "items": items}))
        counts["sets"] += 1
        counts["assets"] += 1 + len(variants)
        for i in range(owned):  # the last item of every set stays unowned
            item_id = items[i]["itemId"]
            counts["items"] += 1
            counts["assets"] += 3
            for k in range(1 + (counts["items"] % 5 == 0)):
                counts["prints"] += 1
                docs.append(("prints", f"print-{counts['prints']:06d}",
                             {"ownerId": owner, "itemId": item_id, "variantId": variants[k]["variantId"],
                              "serial": counts["prints"]}))
        # Another collector's print of the unowned item.
        docs.append(("prints", f"other-{s:05d}", {"ownerId": "someone-else", "itemId": items[-1]["itemId"],
                                                  "variantId": variants[0]["variantId"]}))
    return docs, counts


def commit(host, project, batch):
    root = f"projects/{project}/databases/(default)/documents"
    body = json.dumps({"writes": [{"update": {"name": f"{root}/{coll}/{doc_id}",
                                              "fields": {k: value(v) for k, v in fields.items()}}}
                                  for coll, doc_id, fields in batch]})
    conn = http.client.HTTPConnection(host, timeout=300)
    conn.request("POST", f"/v1/{root}:commit", body,
                 {"Content-Type": "application/json", "Authorization": "Bearer owner"})
    answer = conn.getresponse()
    data = answer.read()
    conn.close()
    if answer.status != 200:
        raise RuntimeError(f"commit answered {answer.status}: {data[:300]!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--firestore", required=True)
    parser.add_argument("--project", required=True)
    parser.add_argument("--cdn", required=True)
    parser.add_argument("--owner", required=True)
    parser.add_argument("--sets", type=int, default=6000)
    parser.add_argument("--items", type=int, default=25000)
    args = parser.parse_args()
    if args.sets < 1 or args.items < args.sets:
        parser.error("at least one set, and at least one owned item a set")
    docs, counts = collection(args.cdn.rstrip("/"), args.owner, args.sets, args.items)
    conn = http.client.HTTPConnection(args.firestore, timeout=60)
    conn.request("DELETE", f"/emulator/v1/projects/{args.project}/databases/(default)/documents")
    conn.getresponse().read()
    conn.close()
    batches = [docs[i:i + BATCH] for i in range(0, len(docs), BATCH)]
    with concurrent.futures.ThreadPoolExecutor(CONNECTIONS) as pool:
        for done in pool.map(lambda b: commit(args.firestore, args.project, b), batches):
            pass
    print(f"[seed] {counts['sets']} sets, {counts['items']} items, {counts['prints']} prints, "
          f"{counts['assets']} assets", flush=True)


if __name__ == "__main__":
    main()
