#!/usr/bin/env python3
"""Local stand-ins for the demo: a small news site and, unless a real API key
is used, a chat completion service that answers with a canned summary.

servers.py SITE_DIR PORT_FILE [--chat]
Writes "SITE_PORT CHAT_PORT" to PORT_FILE once both listen, then serves until
killed.
"""
import gzip
import http.server
import json
import pathlib
import sys
import threading

SITE = pathlib.Path(sys.argv[1]).resolve()


class Site(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/old-address":
            return self.send(301, b"moved", [("Location", "/articles/river.html")])
        page = (SITE / path.lstrip("/")).resolve()
        if not page.is_file() or SITE not in page.parents:
            body = (SITE / "404.html").read_bytes()
            return self.send(404, body, [("Content-Type", "text/html; charset=utf-8")])
        body = page.read_bytes()
        headers = [("Content-Type", "text/html; charset=utf-8")]
        if "gzip" in self.headers.get("Accept-Encoding", ""):
            body = gzip.compress(body)
            headers.append(("Content-Encoding", "gzip"))
        self.send(200, body, headers)


class Chat(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        request = json.loads(self.rfile.read(int(self.headers["Content-Length"])))
        prompt = request["messages"][0]["content"]
        article = prompt.rsplit("\r\n", 1)[0]
        # The first line that reads like a sentence, not a menu.
        lines = [l for l in article.split("\n") if len(l) >= 20] or [article]
        summary = f"【演示摘要】{lines[0][:40]}……（本地替身服务生成，原文{len(article)}字）"
        body = json.dumps({
            "id": "demo", "object": "chat.completion", "model": request["model"],
            "choices": [{"index": 0, "finish_reason": "stop",
                         "message": {"role": "assistant", "content": summary}}],
        }, ensure_ascii=False).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve(handler):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


site_port = serve(Site)
chat_port = serve(Chat) if "--chat" in sys.argv else 0
pathlib.Path(sys.argv[2]).write_text(f"{site_port} {chat_port}\n")
threading.Event().wait()
