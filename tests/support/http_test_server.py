#!/usr/bin/env python3
"""A loopback HTTP server for the HTTP client tests.

Listens on 127.0.0.1 on a free port, prints that port on its first line and serves until it is
killed. With --tls CERT KEY it speaks HTTPS instead.

Paths:
  /ok              200 with a Content-Length body
  /echo            200; the body is the request line and headers as received
  /same            301 to its own absolute address
  /moved           301 to /ok (absolute address)
  /moved-relative  301 to /ok (relative location)
  /found           302 to /ok
  /missing         404
  /error           500
  /chunked         200 in chunked transfer coding (HTTP/1.1 reply)
  /big             200 with a 256 KB body sent in slices
  /slow            200 announcing 1000 bytes, sends 10, then waits a minute
  /silent          reads the request and answers nothing for a minute
  /headerless      a body without any status line or headers
  /short-status    the status line "HTTP/1.0 200" (two pieces)
  /truncated       announces 100 bytes, sends 10 and closes
  /empty-reply     closes without answering
  /page            200, a small HTML page with a script, entities and an image (/ok)
  /page-moved      301 to /page
  /status/NNN      the status NNN with an empty body
"""
import http.server
import ssl
import sys
import time

BIG = bytes((i * 7) % 251 for i in range(256 * 1024))
PAGE = (b"<html><head><title>Caption</title><script>var shown = 1 < 2;</script></head>\n"
        b"<body><h1>Caf&eacute; &amp; th&#233;</h1>\n<p>Hello <b>world</b></p>\n"
        b'<img src="/ok"></body></html>')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def address(self, path):
        host, port = self.server.server_address[:2]
        scheme = "https" if self.server.tls else "http"
        return f"{scheme}://{host}:{port}{path}"

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def raw(self, data):
        self.wfile.write(data)
        self.wfile.flush()
        self.close_connection = True

    def do_GET(self):
        path = self.path
        if path == "/ok":
            self.reply(200, b"hello world")
        elif path == "/echo":
            text = self.requestline + "\r\n" + str(self.headers)
            self.reply(200, text.encode("latin-1"))
        elif path == "/same":
            self.reply(301, b"moved", [("Location", self.address("/same"))])
        elif path == "/moved":
            self.reply(301, b"moved", [("Location", self.address("/ok"))])
        elif path == "/moved-relative":
            self.reply(301, b"moved", [("location", "/ok")])
        elif path == "/found":
            self.reply(302, b"found", [("Location", self.address("/ok"))])
        elif path == "/missing":
            self.reply(404, b"not here")
        elif path == "/error":
            self.reply(500, b"broken")
        elif path == "/chunked":
            self.raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                     b"5\r\nhello\r\n1\r\n \r\n5\r\nworld\r\n0\r\n\r\n")
        elif path == "/big":
            self.send_response(200)
            self.send_header("Content-Length", str(len(BIG)))
            self.end_headers()
            for at in range(0, len(BIG), 16 * 1024):
                self.wfile.write(BIG[at:at + 16 * 1024])
                self.wfile.flush()
                time.sleep(0.005)
        elif path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            time.sleep(60)
        elif path == "/silent":
            time.sleep(60)
        elif path == "/headerless":
            self.raw(b"just a body\n")
        elif path == "/short-status":
            self.raw(b"HTTP/1.0 200\r\nContent-Length: 4\r\n\r\nbody")
        elif path == "/truncated":
            self.raw(b"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")
        elif path == "/page":
            self.reply(200, PAGE, [("Content-Type", "text/html")])
        elif path == "/page-moved":
            self.reply(301, b"moved", [("Location", self.address("/page"))])
        elif path == "/empty-reply":
            self.close_connection = True
        elif path.startswith("/status/") and path[8:].isdigit():
            self.reply(int(path[8:]))
        else:
            self.reply(404, b"unknown path")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that hang up early (cancellations, size limits) are part of the tests.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


def main():
    server = Server(("127.0.0.1", 0), Handler)
    server.tls = len(sys.argv) == 4 and sys.argv[1] == "--tls"
    if server.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
