#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A stand-in board on 127.0.0.1 that hands out QWK packets as today's boards do, for the
dialer's tests and for trying twkdial by hand: real servers of real libraries (pyftpdlib for
FTP and FTPS, Python's http.server for the HTTP packet interface), shaped like the boards.

    board_server.py ftp|http|silent --root DIR [options]

DIR/pending/ holds the packets waiting for the caller, handed out in name order; a packet goes
once a transfer of it completed (FTP) or once the caller confirmed it (HTTP POST ?received=N).
With nothing waiting, FTP answers the retrieval "550 No QWK packet created (no new messages)"
and HTTP answers 204. The listing always names the packet (--list NAME, default HISPAMSX.qwk).
Replies (FTP STOR of <QWKID>.rep, HTTP POST of the file without ?received=) that came whole are
kept in DIR/received/ as NNN-NAME, in the order they came, and taken in by the board's rules
(board_rep.py), which write what the board did with each message beside it as NNN-NAME.report.
The board is the one of the first packet waiting: its conferences, their flags, QWKE. The port is
printed on the first line of stdout; what the board saw goes to --log.

  --user NAME --password WORD   the caller's login (a wrong one: 530, 401)
  --port N                      listen on N (default: a free port)
  --list NAME                   a name of the FTP listing (repeatable)
  --tls CERT KEY                FTP: AUTH TLS required for login and data; HTTP: HTTPS
  --drop-first                  the first transfer of each packet breaks off half-way (426)
  --rate BYTES                  FTP: send at most BYTES a second
  --keep                        packets are never removed (for the benchmark)
  --path PATH                   HTTP: the packet interface's path (default /qwk.ssjs)
  --name NAME                   HTTP: the name in Content-Disposition (default HISPAMSX.qwk)
  --refuse-upload CODE          every upload is refused with CODE (FTP 550, 553; HTTP 409)
  --cut-uploads N               the first N uploads break off after their first bytes
  --upload-rate BYTES           take uploads at most BYTES a second
  --stateful                    the board of DIR/board.json (tests/dial/board_state.py): it builds
                                each packet when asked for one with none waiting, does what a REP
                                asks, and serves its file areas over FTP
  --file-bases                  with --stateful, FTP: the file areas served as Mystic serves its
                                file bases, each a folder of the top directory named by the
                                area's "ftp_name" (an area without one is not served over FTP),
                                listed there beside the packet; no 00index
  --build-delay SECONDS         FTP: the board builds the packet for so long before it answers
                                the first SIZE or RETR of it (as Synchronet may, up to 10 min)
  --busy N                      HTTP: the first N GETs are answered 503 "QWK packet creation
                                already in progress" with Retry-After (--retry-after, default 60)
  --drip                        HTTP: the packet's bytes go one a second (FTP: --rate 1)
  --qwk-id ID                   the board's QWK ID (default: FTP the listing's first name, HTTP
                                the first packet's)
  --area "N FLAGS"              conference N with TOREADER.EXT's flags (repeatable; replaces
                                what the packet says of N)
silent: accepts connections and never answers.
proxy: an HTTP proxy (CONNECT and absolute URLs) that logs every request line and header it
gets; a CONNECT is tunnelled to 127.0.0.1 only, any other request is answered 502.
"""

import argparse
import base64
import board_rep
import errno
import http.server
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


REP_LIMIT = 4 << 20  # the most qwk.ssjs takes as a REP


class Board:
    def __init__(self, args):
        self.args = args
        self.pending_dir = os.path.join(args.root, "pending")
        os.makedirs(self.pending_dir, exist_ok=True)
        self.dropped = set()
        self.lock = threading.Lock()
        self.received_dir = os.path.join(args.root, "received")
        os.makedirs(self.received_dir, exist_ok=True)
        self.cuts_left = args.cut_uploads
        self.state = None
        if args.stateful:
            from board_state import BoardState
            self.state = BoardState(args.root, self.log, file_bases=args.file_bases)
        self.built = False  # FTP --build-delay: the packet was asked for once
        self.busy_left = args.busy
        self.rules = self.board_rules(args)

    def board_rules(self, args):
        """The board of the first packet waiting, as it takes a REP."""
        names = sorted(os.listdir(self.pending_dir))
        rules = board_rep.BoardRules()
        if self.state is not None:
            rules = board_rep.BoardRules.from_state(self.state.board)
        elif names:
            rules = board_rep.BoardRules.from_packet(os.path.join(self.pending_dir, names[0]))
        if args.kind == "ftp":
            rules.qwk_id = os.path.splitext(args.list[0])[0]
        elif not rules.qwk_id:
            rules.qwk_id = os.path.splitext(args.name)[0]
        rules.qwk_id = args.qwk_id or rules.qwk_id
        for area in args.area or []:
            rules.set_area(area)
        return rules

    def keep_upload(self, name, data=None, path=None):
        """Keeps an upload that came whole, as NNN-NAME."""
        count = sum(1 for kept in os.listdir(self.received_dir) if not kept.endswith(".report"))
        kept = os.path.join(self.received_dir, "%03d-%s" % (count, os.path.basename(name)))
        if path is not None:
            os.replace(path, kept)
        else:
            with open(kept, "wb") as out:
                out.write(data)
        self.log("RECEIVED %s %d" % (os.path.basename(name), os.path.getsize(kept)))
        with open(kept, "rb") as rep:
            report = board_rep.take_rep(self.rules, rep.read())
        with open(kept + ".report", "w", encoding="utf-8") as out:
            out.write("".join(line + "\n" for line in report))
        if self.state is not None:
            self.state.apply_rep(kept)

    def cut_upload(self):
        """True when this upload is to break off."""
        with self.lock:
            if self.cuts_left > 0:
                self.cuts_left -= 1
                return True
            return False

    def pending(self):
        with self.lock:
            names = sorted(os.listdir(self.pending_dir))
            if not names and self.state is not None:
                return self.state.build_packet(self.pending_dir)
        return os.path.join(self.pending_dir, names[0]) if names else None

    def log(self, line):
        if self.args.log:
            with open(self.args.log, "a") as out:
                out.write(line + "\n")


class DroppingFile:
    """A packet whose transfer breaks off after half of its bytes."""

    def __init__(self, path):
        self.file = open(path, "rb")
        self.name = path
        self.left = os.path.getsize(path) // 2

    def read(self, size):
        if self.left <= 0:
            raise ConnectionResetError(104, "Connection reset by peer")
        data = self.file.read(min(size, self.left))
        self.left -= len(data)
        return data

    @property
    def closed(self):
        return self.file.closed

    def close(self):
        self.file.close()


def serve_ftp(board, args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler, ThrottledDTPHandler
    from pyftpdlib.handlers import FileProducer
    from pyftpdlib.servers import FTPServer

    home = os.path.join(args.root, "home")
    os.makedirs(home, exist_ok=True)
    if board.state is not None:
        board.state.make_files(home)

    def generated_index(path):
        """The bytes of a library's 00index, made as the board makes it, or None."""
        if board.state is None or os.path.basename(path) != "00index":
            return None
        folder = os.path.relpath(os.path.dirname(path), home)
        return board.state.index_of(folder) if os.sep not in folder else None
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, home, perm="elrw")
    base = TLS_FTPHandler if args.tls else FTPHandler

    class BoardHandler(base):
        def on_login(self, username):
            board.log("LOGIN " + username)

        def on_login_failed(self, username, password):
            board.log("LOGIN FAILED " + username)

        def ftp_NLST(self, path):
            names = list(args.list)
            if board.state is not None and os.path.realpath(path) == os.path.realpath(home):
                names += board.state.top_folders()
            listing = "".join(name + "\r\n" for name in names)
            self.push_dtp_data(listing.encode("latin-1"), isproducer=False, cmd="NLST")
            return path

        def built_later(self, answer, *arguments):
            """Answers at once once the packet is built; the first time, after the delay."""
            if args.build_delay and not board.built:
                board.built = True
                board.log("BUILDING")
                self.ioloop.call_later(args.build_delay, answer, *arguments)
                return True
            return False

        def ftp_SIZE(self, path):
            if generated_index(path) is not None:
                self.respond("550 Size not available for dynamically generated files")
                return
            if not path.lower().endswith(".qwk"):
                return super().ftp_SIZE(path)
            if self.built_later(self.answer_size, path):
                return
            self.answer_size(path)

        def answer_size(self, path):
            packet = board.pending()
            if packet is None:
                self.respond("213 1")  # the stand-in size the listing shows
            else:
                self.respond("213 %d" % os.path.getsize(packet))

        def ftp_RETR(self, file):
            board.log("RETR " + os.path.basename(file))
            index = generated_index(file)
            if index is not None:
                self.push_dtp_data(index, isproducer=False, cmd="RETR")
                return file
            if board.state is not None and not file.lower().endswith(".qwk"):
                return super().ftp_RETR(file)
            if self.built_later(self.send_packet, file):
                return file
            return self.send_packet(file)

        def send_packet(self, file):
            packet = board.pending()
            if not file.lower().endswith(".qwk") or packet is None:
                self.respond("550 No QWK packet created (no new messages)")
                return None
            if args.drop_first and packet not in board.dropped:
                board.dropped.add(packet)
                source = DroppingFile(packet)
            else:
                source = open(packet, "rb")
            self.sending = packet
            self.push_dtp_data(FileProducer(source, self._current_type), isproducer=True,
                               file=source, cmd="RETR")
            return file

        def on_file_sent(self, file):
            packet = getattr(self, "sending", None)
            self.sending = None
            if packet and os.path.exists(packet) and not args.keep:
                os.remove(packet)  # the board removes a packet whose transfer completed
                board.log("SENT " + os.path.basename(packet))

        def on_incomplete_file_sent(self, file):
            board.log("INCOMPLETE")

        def ftp_STOR(self, file, mode="w"):
            board.log("STOR " + os.path.basename(file))
            if args.refuse_upload:
                self.respond("%d Upload refused" % args.refuse_upload)
                return None
            if os.path.basename(file).lower() != board.rules.qwk_id.lower() + ".rep":
                self.respond("553 Only %s.rep may be uploaded" % board.rules.qwk_id)
                return None
            return super().ftp_STOR(file, mode)

        def on_file_received(self, file):
            board.keep_upload(file, path=file)

        def on_incomplete_file_received(self, file):
            board.log("INCOMPLETE UPLOAD")
            if os.path.exists(file):
                os.remove(file)  # a board takes in only a whole packet

    BoardHandler.authorizer = authorizer
    BoardHandler.banner = "Stand-in board FTP server ready"
    BoardHandler.permit_foreign_addresses = False
    BoardHandler.auth_failed_timeout = 0.1  # the refusal comes at once
    if args.drop_first or args.rate:
        BoardHandler.use_sendfile = False
    if args.rate or args.upload_rate:
        ThrottledDTPHandler.write_limit = args.rate
        ThrottledDTPHandler.read_limit = args.upload_rate
        if args.upload_rate:
            ThrottledDTPHandler.ac_in_buffer_size = 512  # taken a little at a time, evenly
        BoardHandler.dtp_handler = ThrottledDTPHandler
    if args.tls:
        from OpenSSL import SSL
        # A session id context, so that the data connections can resume the control
        # connection's TLS session, as clients (and some servers) require.
        context = SSL.Context(SSL.TLS_SERVER_METHOD)
        context.set_session_id(b"stand-in board")
        context.use_certificate_chain_file(args.tls[0])
        context.use_privatekey_file(args.tls[1])
        BoardHandler.ssl_context = context

        class SecureData(TLS_DTPHandler):
            # Clients begin the TLS handshake of a data connection as soon as it is open, before
            # the transfer's command: the handshake is no sign that the client went away.
            def readable(self):
                return True if self._ssl_accepting else super().readable()

        BoardHandler.dtp_handler = SecureData
        BoardHandler.tls_control_required = True
        BoardHandler.tls_data_required = True

    class CuttingData(BoardHandler.dtp_handler):
        # An upload to break off: closed after its first bytes, which the board answers 426.
        def handle_read(self):
            super().handle_read()
            if (self.receive and not self._closed and not self.transfer_finished and
                    self.tot_bytes_received > 0):
                if getattr(self, "cut", None) is None:
                    self.cut = board.cut_upload()
                if self.cut:
                    self._resp = ("426 Transfer aborted.", lambda *_: None)
                    self.close()

        handle_read_event = handle_read

    BoardHandler.dtp_handler = CuttingData
    server = FTPServer(("127.0.0.1", args.port), BoardHandler)
    announce(server.socket.getsockname()[1])
    server.serve_forever(handle_exit=False)


def serve_http(board, args):
    expected = "Basic " + base64.b64encode(
        ("%s:%s" % (args.user, args.password)).encode("latin-1")).decode()

    class QwkHandler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, format, *values):
            pass

        def reply(self, status, body=b"", headers=(), length=True, message=None):
            self.send_response(status, message)
            for key, value in headers:
                self.send_header(key, value)
            if status != 204 and length:
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if status != 204:
                self.wfile.write(body)

        def allowed(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path != args.path:
                self.reply(404, b"no such page\n")
                return None
            if self.headers.get("Authorization") is None:
                board.log("LOGIN FAILED")
                self.reply(403, b"Must auth first\n", message="Must auth first")  # no challenge
                return None
            if self.headers.get("Authorization") != expected:
                board.log("LOGIN FAILED")
                self.reply(401, b"login required\n",
                           [("WWW-Authenticate", 'Basic realm="stand-in board"')])
                return None
            return urllib.parse.parse_qs(url.query)

        def do_GET(self):
            if self.allowed() is None:
                return
            board.log("GET " + self.path)
            if board.busy_left > 0:
                board.busy_left -= 1
                self.reply(503, b"QWK packet creation already in progress\n",
                           [("Retry-After", str(args.retry_after))],
                           message="QWK packet creation already in progress")
                return
            packet = board.pending()
            if packet is None:
                self.reply(204, message="No QWK packet created (no new messages?)")
                return
            with open(packet, "rb") as source:
                data = source.read()
            headers = [("Content-Type", "application/octet-stream"),
                       ("Content-Disposition", 'inline; filename="%s"' % args.name)]
            if not args.drip:
                self.reply(200, data, headers)
                return
            self.reply(200, b"", headers + [("Content-Length", str(len(data)))], length=False)
            for i in range(len(data)):
                self.wfile.write(data[i:i + 1])
                self.wfile.flush()
                time.sleep(1)

        def do_POST(self):
            query = self.allowed()
            if query is None:
                return
            length = int(self.headers.get("Content-Length") or 0)
            if "received" not in query:
                self.upload(length)
                return
            self.rfile.read(length)
            received = query.get("received", [""])[0]
            board.log("POST received=" + received)
            packet = board.pending()
            if packet is None or received != str(os.path.getsize(packet)):
                self.reply(400, b"Wrong length\n")
                return
            if not args.keep:
                os.remove(packet)  # confirmed: the board lets the packet go
            self.reply(204, message="Gotcha, QWK packet removed")

        def read_body(self, length):
            """The body of a POST, taken at --upload-rate where one is given; nothing where
            the connection ends first."""
            if not args.upload_rate:
                return self.rfile.read(length)
            data = b""
            while len(data) < length:
                piece = self.rfile.read(min(512, length - len(data)))
                if not piece:
                    return None
                data += piece
                time.sleep(len(piece) / args.upload_rate)
            return data

        def upload(self, length):
            board.log("POST upload %d" % length)
            if board.cut_upload():
                self.rfile.read(length // 2)
                self.close_connection = True  # no reply: the connection just ends
                return
            data = self.read_body(length)
            if data is None:
                return  # the caller went before the body was whole: nothing is taken
            if length > REP_LIMIT:
                self.reply(500, b"REP packet too large\n")  # as qwk.ssjs answers one over 4 MiB
                return
            if args.refuse_upload:
                self.reply(args.refuse_upload, b"a reply packet is pending\n")
                return
            board.keep_upload("upload.rep", data=data)
            self.reply(200, b"OK\n")

    server = http.server.HTTPServer(("127.0.0.1", args.port), QwkHandler)
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    announce(server.server_address[1])
    server.serve_forever()


def serve_proxy(args):
    """An HTTP proxy that logs what it is asked, to see what a client lets it read."""

    class ProxyHandler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, format, *values):
            pass

        def record(self):
            lines = [self.requestline] + ["%s: %s" % item for item in self.headers.items()]
            with open(args.log, "a") as out:
                out.write("".join(line + "\n" for line in lines))

        def do_CONNECT(self):
            self.record()
            host, _, port = self.path.rpartition(":")
            if host != "127.0.0.1":
                self.send_error(502)
                return
            upstream = socket.create_connection((host, int(port)))
            self.send_response(200, "Connection established")
            self.end_headers()
            self.wfile.flush()
            pipe(self.connection, upstream)

        def refuse(self):
            self.record()
            self.send_error(502, "the recording proxy forwards nothing but tunnels")

        do_GET = do_POST = do_PUT = do_HEAD = refuse

    def pipe(a, b):
        def copy(source, target):
            try:
                while True:
                    data = source.recv(65536)
                    if not data:
                        break
                    target.sendall(data)
            except OSError:
                pass
            for end in (source, target):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        other = threading.Thread(target=copy, args=(b, a), daemon=True)
        other.start()
        copy(a, b)
        other.join()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), ProxyHandler)
    server.daemon_threads = True
    announce(server.server_address[1])
    server.serve_forever()


def serve_silent(args):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(16)
    announce(listener.getsockname()[1])
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)  # kept open, never answered


def announce(port):
    sys.stdout.write("%d\n" % port)
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("kind", choices=["ftp", "http", "silent", "proxy"])
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default="DORIAN VALECOURT")
    parser.add_argument("--password", default="SECRET")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--list", action="append")
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--drop-first", action="store_true")
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--path", default="/qwk.ssjs")
    parser.add_argument("--name", default="HISPAMSX.qwk")
    parser.add_argument("--refuse-upload", type=int, default=0)
    parser.add_argument("--cut-uploads", type=int, default=0)
    parser.add_argument("--upload-rate", type=int, default=0)
    parser.add_argument("--stateful", action="store_true")
    parser.add_argument("--file-bases", action="store_true")
    parser.add_argument("--build-delay", type=float, default=0)
    parser.add_argument("--busy", type=int, default=0)
    parser.add_argument("--retry-after", type=int, default=60)
    parser.add_argument("--drip", action="store_true")
    parser.add_argument("--qwk-id")
    parser.add_argument("--area", action="append")
    parser.add_argument("--log")
    args = parser.parse_args()
    args.list = args.list or ["HISPAMSX.qwk"]
    try:
        serve(args)
    except OSError as e:
        # pyftpdlib wraps the bind's error in another.
        cause = e.args[0] if e.errno is None and e.args and isinstance(e.args[0], OSError) else e
        if cause.errno != errno.EADDRINUSE:
            raise
        sys.stderr.write("board_server.py: port %d is taken (%s): start it on another\n"
                         % (args.port, cause.strerror))
        sys.exit(1)


def serve(args):
    if args.kind == "silent":
        serve_silent(args)
    if args.kind == "proxy":
        serve_proxy(args)
    board = Board(args)
    if args.kind == "ftp":
        import logging
        logging.basicConfig(level=logging.CRITICAL)
        serve_ftp(board, args)
    else:
        serve_http(board, args)


if __name__ == "__main__":
    main()
