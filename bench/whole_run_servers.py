#!/usr/bin/env python3
"""Servers for the whole-run benchmark: a news site with generated article
pages of 50 to 500 KB, and a chat stand-in, each answering after a fixed
delay (none by default), like a remote site and a hosted model.

whole_run_servers.py PORT_FILE STATS_FILE [SITE_DELAY_MS CHAT_DELAY_MS [HOSTILE_MB]]
With HOSTILE_MB, the site also serves /hostile/N: a page whose text is that
many MiB of control characters.
Writes "SITE_PORT CHAT_PORT" to PORT_FILE; on SIGTERM writes the seconds the
servers spent handling requests (delays included) to STATS_FILE and exits.
"""
import http.server
import json
import random
import signal
import socket
import sys
import threading
import time

busy = {"site": 0.0, "chat": 0.0}
SITE_DELAY = float(sys.argv[3]) / 1000 if len(sys.argv) > 3 else 0.0
CHAT_DELAY = float(sys.argv[4]) / 1000 if len(sys.argv) > 4 else 0.0
HOSTILE_MB = int(sys.argv[5]) if len(sys.argv) > 5 else 0
lock = threading.Lock()

WORDS = ("城市 交通 新闻 经济 发展 科技 研究 文化 教育 市民 政府 项目 建设 "
         "the of and to in news city report market energy").split()


def article_page(n):
    rnd = random.Random(n)
    size = 50_000 + (n * 9_173) % 450_000
    parts = ["<!DOCTYPE html><html><head><meta charset=utf-8><title>Article %d</title>"
             "<style>.a{color:red}</style><script>var cfg={page:%d};</script></head><body>"
             "<div class=wrap><nav><ul>" % (n, n)]
    parts.append("".join("<li><a href='/s/%d'>section %d</a></li>" % (i, i) for i in range(30)))
    parts.append("</ul></nav><article>")
    length = sum(len(p) for p in parts)
    while length < size:
        p = "<div><p>" + " ".join(rnd.choice(WORDS) for _ in range(80)) + "</p>"
        p += "<script>track(%d)</script><span><b>note</b> <i>%d</i></span></div>\n" % (length, n)
        parts.append(p)
        length += len(p.encode())
    parts.append("</article></div></body></html>")
    return "".join(parts).encode()


PAGES = {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        # Head and body go out in separate writes; without this the second
        # waits for the client's delayed acknowledgement (about 40 ms).
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, *args):
        pass


class Site(Handler):
    def do_GET(self):
        start = time.perf_counter()
        n = int(self.path.rsplit("/", 1)[1])
        if SITE_DELAY:
            time.sleep(SITE_DELAY)
        if self.path.startswith("/hostile/"):
            body = HOSTILE_PAGE
        else:
            body = PAGES.get(n) or PAGES.setdefault(n, article_page(n))
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        with lock:
            busy["site"] += time.perf_counter() - start


class Chat(Handler):
    def do_POST(self):
        start = time.perf_counter()
        left = int(self.headers["Content-Length"])
        while left > 0:  # a large request is read and dropped, not held
            left -= len(self.rfile.read(min(left, 1 << 20)))
        if CHAT_DELAY:
            time.sleep(CHAT_DELAY)
        body = json.dumps({"choices": [{"index": 0, "message": {
            "role": "assistant", "content": "基准测试摘要"}}]}, ensure_ascii=False).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        with lock:
            busy["chat"] += time.perf_counter() - start


class Server(http.server.ThreadingHTTPServer):
    request_queue_size = 128  # up to 64 records may connect at once


def serve(handler):
    server = Server(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


# Control characters other than white space, which stay in the text.
CONTROLS = bytes(c for c in range(1, 32) if c not in b"\t\n\x0c\r")
HOSTILE_PAGE = (b"<body><p>" + (CONTROLS * (HOSTILE_MB * (1 << 20) // len(CONTROLS) + 1))
                [:HOSTILE_MB << 20] + b"</p></body>")
for n in range(1, 51):  # generated before the run, not during it
    PAGES[n] = article_page(n)
ports = "%d %d\n" % (serve(Site), serve(Chat))


def stop(*_):
    with open(sys.argv[2], "w") as f:
        f.write("%.6f %.6f\n" % (busy["site"], busy["chat"]))
    sys.exit(0)


signal.signal(signal.SIGTERM, stop)
with open(sys.argv[1], "w") as f:
    f.write(ports)
while True:
    time.sleep(3600)
