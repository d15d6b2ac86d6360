#!/usr/bin/env python3
"""An independent writer of plug-in source documents, for the interoperation tests.

Usage: write_source_document.py OUTPUT STATE PATH=HEXBYTES...
"""
import base64, hashlib, json, sys

def doc(files, state='sealed'):
    paths = sorted(files, key=lambda p: (p != 'manifest.json', p.encode()))
    entries = []
    for p in paths:
        d = files[p]
        try: d.decode('utf-8'); enc = 'base64' if (b'\0' in d or b'\r' in d) else 'utf8'
        except UnicodeDecodeError: enc = 'base64'
        entries.append({'path': p, 'role': 'asset', 'mediaType': 'application/octet-stream', 'encoding': enc,
                        'decodedSize': len(d), 'sha256': hashlib.sha256(d).hexdigest()})
    feats = ['file-index', 'utf8-blocks', 'base64-blocks', 'sha256']
    def field(s): s = s if isinstance(s, bytes) else str(s).encode(); return str(len(s)).encode()+b':'+s+b'\n'
    t = b'QuivyxXSourceDigestV1\n' + field(1) + field('plugin') + field('full') + field(state) + field('manifest.json') + field(1) + field(','.join(sorted(feats)))
    for p in paths: t += field(p) + field(len(files[p])) + field(hashlib.sha256(files[p]).hexdigest())
    h = {'formatVersion': 1, 'artifactType': 'plugin', 'profile': 'full', 'documentState': state,
         'manifest': {'path': 'manifest.json', 'schemaVersion': 1}, 'requiredFeatures': feats, 'optionalFeatures': [],
         'serialization': {'pathSeparator': '/', 'pathNormalization': 'NFC', 'textLineEndings': 'LF', 'binaryEncoding': 'base64'},
         'entryCount': len(paths), 'totalDecodedBytes': sum(len(v) for v in files.values()), 'entries': entries,
         'integrity': {'algorithm': 'sha256', 'bundleDigest': hashlib.sha256(t).hexdigest()}}
    out = b'##quivyxx-source 1\n' + json.dumps(h, sort_keys=True, indent=2).encode() + b'\n##end-header\n'
    for e in entries:
        d = files[e['path']]
        out += b'##file ' + e['path'].encode() + b'\n'
        if e['encoding'] == 'base64':
            b = base64.b64encode(d); out += b'\n'.join(b[i:i+76] for i in range(0, len(b), 76)) if b else b''
        else:
            out += b'\n'.join((b'\\'+l if l.startswith(b'##') or l.startswith(b'\\') else l) for l in d.split(b'\n'))
        out += b'\n##end-file ' + e['path'].encode() + b'\n'
    return out + b'##eof\n'

if __name__ == '__main__':
    files = {}
    for arg in sys.argv[3:]:
        path, hexbytes = arg.split('=', 1)
        files[path] = bytes.fromhex(hexbytes)
    open(sys.argv[1], 'wb').write(doc(files, sys.argv[2]))
