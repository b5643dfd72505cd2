#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tags test files with mutagen, and reads tags back with it: a second reader beside TagLib.

  tagfiles.py tag PATH PICTURE MIME TYPE   writes the album-level fields and one picture
  tagfiles.py dump PATH                    prints the fields and pictures as one JSON object
"""
import base64
import hashlib
import json
import struct
import sys

import mutagen
from mutagen import apev2, asf, flac, id3, mp4, oggopus, oggvorbis

FIELDS = {
    "title": "Picture Song",
    "artist": "Some Artist",
    "album": "Some Album",
    "albumartist": "Various Artists",
    "disc": "1",
    "disctotal": "2",
    "track": "3",
    "tracktotal": "12",
    "date": "2004-05-06",
    "isrc": "USRC17607839",
    "artistsort": "Artist, Some",
    "lyrics": "la la la",
    "mb_albumid": "9e873859-8aa4-4790-b985-5a953e8ef628",
    "rg_track_gain": "-6.50 dB",
}


def vorbis_fields():
    f = FIELDS
    return {
        "TITLE": f["title"], "ARTIST": f["artist"], "ALBUM": f["album"],
        "ALBUMARTIST": f["albumartist"], "DISCNUMBER": f["disc"], "DISCTOTAL": f["disctotal"],
        "TRACKNUMBER": f["track"], "TRACKTOTAL": f["tracktotal"], "DATE": f["date"],
        "ISRC": f["isrc"], "ARTISTSORT": f["artistsort"], "LYRICS": f["lyrics"],
        "MUSICBRAINZ_ALBUMID": f["mb_albumid"], "REPLAYGAIN_TRACK_GAIN": f["rg_track_gain"],
    }


def flac_picture(data, mime, ptype):
    p = flac.Picture()
    p.type, p.mime, p.desc, p.data = ptype, mime, "Cover", data
    return p


def tag(path, picture, mime, ptype):
    data = open(picture, "rb").read()
    f = FIELDS
    kind = path.rsplit(".", 1)[-1].lower()
    if kind == "flac":
        a = flac.FLAC(path)
        a.add_tags() if a.tags is None else None
        for k, v in vorbis_fields().items():
            a[k] = v
        a.add_picture(flac_picture(data, mime, ptype))
        a.save()
    elif kind in ("ogg", "opus"):
        a = oggvorbis.OggVorbis(path) if kind == "ogg" else oggopus.OggOpus(path)
        for k, v in vorbis_fields().items():
            a[k] = v
        block = flac_picture(data, mime, ptype).write()
        a["METADATA_BLOCK_PICTURE"] = base64.b64encode(block).decode("ascii")
        a.save()
    elif kind == "mp3":
        t = id3.ID3()
        t.add(id3.TIT2(encoding=3, text=f["title"]))
        t.add(id3.TPE1(encoding=3, text=f["artist"]))
        t.add(id3.TALB(encoding=3, text=f["album"]))
        t.add(id3.TPE2(encoding=3, text=f["albumartist"]))
        t.add(id3.TPOS(encoding=3, text=f["disc"] + "/" + f["disctotal"]))
        t.add(id3.TRCK(encoding=3, text=f["track"] + "/" + f["tracktotal"]))
        t.add(id3.TDRC(encoding=3, text=f["date"]))
        t.add(id3.TSRC(encoding=3, text=f["isrc"]))
        t.add(id3.TSOP(encoding=3, text=f["artistsort"]))
        t.add(id3.USLT(encoding=3, lang="eng", desc="", text=f["lyrics"]))
        t.add(id3.TXXX(encoding=3, desc="MusicBrainz Album Id", text=f["mb_albumid"]))
        t.add(id3.TXXX(encoding=3, desc="replaygain_track_gain", text=f["rg_track_gain"]))
        t.add(id3.APIC(encoding=3, mime=mime, type=ptype, desc="Cover", data=data))
        t.save(path, v2_version=4)
    elif kind == "m4a":
        a = mp4.MP4(path)
        a.add_tags() if a.tags is None else None
        a["\xa9nam"], a["\xa9ART"], a["\xa9alb"] = f["title"], f["artist"], f["album"]
        a["aART"] = f["albumartist"]
        a["disk"] = [(int(f["disc"]), int(f["disctotal"]))]
        a["trkn"] = [(int(f["track"]), int(f["tracktotal"]))]
        a["\xa9day"] = f["date"]
        a["soar"] = f["artistsort"]
        a["\xa9lyr"] = f["lyrics"]
        free = "----:com.apple.iTunes:"
        a[free + "ISRC"] = f["isrc"].encode()
        a[free + "MusicBrainz Album Id"] = f["mb_albumid"].encode()
        a[free + "replaygain_track_gain"] = f["rg_track_gain"].encode()
        fmt = mp4.MP4Cover.FORMAT_PNG if mime == "image/png" else mp4.MP4Cover.FORMAT_JPEG
        a["covr"] = [mp4.MP4Cover(data, imageformat=fmt)]
        a.save()
    elif kind == "wma":
        a = asf.ASF(path)
        a["Title"], a["Author"], a["WM/AlbumTitle"] = f["title"], f["artist"], f["album"]
        a["WM/AlbumArtist"] = f["albumartist"]
        a["WM/PartOfSet"] = f["disc"] + "/" + f["disctotal"]
        a["WM/TrackNumber"] = f["track"]
        a["WM/Year"] = f["date"]
        a["WM/ISRC"] = f["isrc"]
        a["WM/ArtistSortOrder"] = f["artistsort"]
        a["WM/Lyrics"] = f["lyrics"]
        a["MusicBrainz/Album Id"] = f["mb_albumid"]
        a["REPLAYGAIN_TRACK_GAIN"] = f["rg_track_gain"]
        # WM/Picture: type, size, MIME and description as NUL-ended UTF-16, the bytes.
        value = (struct.pack("<bI", ptype, len(data)) + mime.encode("utf-16-le") + b"\0\0" +
                 "Cover".encode("utf-16-le") + b"\0\0" + data)
        a["WM/Picture"] = [asf.ASFByteArrayAttribute(value)]
        a.save()
    elif kind == "ape":
        a = apev2.APEv2()
        a["Title"], a["Artist"], a["Album"] = f["title"], f["artist"], f["album"]
        a["Album Artist"] = f["albumartist"]
        a["Disc"] = f["disc"] + "/" + f["disctotal"]
        a["Track"] = f["track"] + "/" + f["tracktotal"]
        a["Year"] = f["date"]
        a["ISRC"] = f["isrc"]
        a["ARTISTSORT"] = f["artistsort"]
        a["Lyrics"] = f["lyrics"]
        a["MUSICBRAINZ_ALBUMID"] = f["mb_albumid"]
        a["REPLAYGAIN_TRACK_GAIN"] = f["rg_track_gain"]
        ext = ".png" if mime == "image/png" else ".jpg"
        a["Cover Art (Front)"] = apev2.APEValue(b"cover" + ext.encode() + b"\0" + data,
                                               apev2.BINARY)
        a.save(path)
    else:
        sys.exit("no tagging for " + kind)


def picture_json(ptype, mime, desc, data):
    return {"type": ptype, "mime": mime, "description": desc,
            "md5": hashlib.md5(data).hexdigest(), "size": len(data)}


def dump(path):
    a = mutagen.File(path)
    out = {"format": type(a).__name__, "fields": {}, "pictures": []}
    fields = out["fields"]
    if isinstance(a.tags, id3.ID3):
        t = a.tags
        out["id3_version"] = t.version[1]
        first = lambda k: str(t[k].text[0]) if k in t else None
        fields["albumartist"] = first("TPE2")
        if "TPOS" in t:
            fields["disc"], _, fields["disctotal"] = first("TPOS").partition("/")
        if "TRCK" in t:
            fields["track"], _, fields["tracktotal"] = first("TRCK").partition("/")
        fields["date"] = first("TDRC")
        fields["isrc"] = first("TSRC")
        fields["artistsort"] = first("TSOP")
        uslt = t.getall("USLT")
        fields["lyrics"] = uslt[0].text if uslt else None
        fields["mb_albumid"] = first("TXXX:MusicBrainz Album Id")
        fields["rg_track_gain"] = first("TXXX:replaygain_track_gain")
        for p in t.getall("APIC"):
            out["pictures"].append(picture_json(int(p.type), p.mime, p.desc, p.data))
    elif hasattr(a, "tags") and isinstance(a.tags, mutagen._vorbis.VComment):
        t = a.tags
        first = lambda k: t[k][0] if k in t else None
        for name, key in (("albumartist", "ALBUMARTIST"), ("disc", "DISCNUMBER"),
                          ("disctotal", "DISCTOTAL"), ("track", "TRACKNUMBER"),
                          ("tracktotal", "TRACKTOTAL"), ("date", "DATE"), ("isrc", "ISRC"),
                          ("artistsort", "ARTISTSORT"), ("lyrics", "LYRICS"),
                          ("mb_albumid", "MUSICBRAINZ_ALBUMID"),
                          ("rg_track_gain", "REPLAYGAIN_TRACK_GAIN"),
                          ("r128_track_gain", "R128_TRACK_GAIN")):
            fields[name] = first(key)
        fields["names"] = sorted({k.upper() for k in t.keys()})
        pictures = list(getattr(a, "pictures", []))
        for b64 in t.get("METADATA_BLOCK_PICTURE", []):
            pictures.append(flac.Picture(base64.b64decode(b64)))
        for p in pictures:
            out["pictures"].append(picture_json(p.type, p.mime, p.desc, p.data))
    elif isinstance(a, mp4.MP4):
        t = a.tags or {}
        first = lambda k: t[k][0] if k in t and t[k] else None
        free = lambda k: bytes(t[k][0]).decode("utf-8") if k in t else None
        fields["albumartist"] = first("aART")
        if "disk" in t:
            fields["disc"], fields["disctotal"] = (str(n) for n in t["disk"][0])
        if "trkn" in t:
            fields["track"], fields["tracktotal"] = (str(n) for n in t["trkn"][0])
        fields["date"] = first("\xa9day")
        fields["isrc"] = free("----:com.apple.iTunes:ISRC")
        fields["artistsort"] = first("soar")
        fields["lyrics"] = first("\xa9lyr")
        fields["mb_albumid"] = free("----:com.apple.iTunes:MusicBrainz Album Id")
        fields["rg_track_gain"] = free("----:com.apple.iTunes:replaygain_track_gain")
        for c in t.get("covr", []):
            mime = "image/png" if c.imageformat == mp4.MP4Cover.FORMAT_PNG else "image/jpeg"
            # MP4 keeps neither a picture's type nor its description: a front cover.
            out["pictures"].append(picture_json(3, mime, "", bytes(c)))
    elif isinstance(a, asf.ASF):
        t = a.tags
        first = lambda k: str(t[k][0].value) if k in t else None
        fields["albumartist"] = first("WM/AlbumArtist")
        if "WM/PartOfSet" in t:
            fields["disc"], _, fields["disctotal"] = first("WM/PartOfSet").partition("/")
        fields["track"] = first("WM/TrackNumber")
        fields["tracktotal"] = first("TotalTracks")
        fields["date"] = first("WM/Year")
        fields["isrc"] = first("WM/ISRC")
        fields["artistsort"] = first("WM/ArtistSortOrder")
        fields["lyrics"] = first("WM/Lyrics")
        fields["mb_albumid"] = first("MusicBrainz/Album Id")
        fields["rg_track_gain"] = first("replaygain_track_gain")
        for v in t.get("WM/Picture", []):
            b = bytes(v.value)
            size = struct.unpack_from("<I", b, 1)[0]
            pos, texts = 5, []
            for _ in range(2):
                end = pos
                while b[end:end + 2] != b"\0\0":
                    end += 2
                texts.append(b[pos:end].decode("utf-16-le"))
                pos = end + 2
            out["pictures"].append(picture_json(b[0], texts[0], texts[1], b[pos:pos + size]))
    print(json.dumps(out, sort_keys=True))


if __name__ == "__main__":
    if sys.argv[1] == "tag":
        tag(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
    else:
        dump(sys.argv[2])
