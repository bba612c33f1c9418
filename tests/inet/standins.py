"""Stand-ins of the vendor's servers on the loopback address, for the transport tests.

    standins.py ftp ROOT USER PASSWORD [CERTFILE]   an FTP server (FTP over TLS with CERTFILE)
    standins.py http                                an HTTP responder of the vendor's API
    standins.py silent                              accepts connections and never answers
    standins.py cert CERTFILE                       writes a self-signed certificate for 127.0.0.1

Each server prints the port it listens on (chosen free), then serves until it is killed.
"""
import socket
import sys
import threading
import time


def announce(port):
    sys.stdout.write("%d\n" % port)
    sys.stdout.flush()


def ftp(root, user, password, cert=None):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.servers import FTPServer
    if cert:
        from pyftpdlib.handlers import TLS_FTPHandler as Handler
        Handler.certfile = cert
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    else:
        from pyftpdlib.handlers import FTPHandler as Handler
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmw")
    Handler.authorizer = auth
    Handler.banner = "stand-in ready"
    Handler.auth_failed_timeout = 0  # answer a wrong password at once
    server = FTPServer(("127.0.0.1", 0), Handler)
    announce(server.socket.getsockname()[1])
    server.serve_forever()


def http():
    from http.server import BaseHTTPRequestHandler, HTTPServer

    class Api(BaseHTTPRequestHandler):
        def do_GET(self):
            if self.path == "/qeldll/qelapi.dll?getIP":
                body = b"  127.0.0.1\r\n"
            elif self.path == "/long":
                body = b"0123456789ABCDEFGHIJ"
            else:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = HTTPServer(("127.0.0.1", 0), Api)
    announce(server.server_address[1])
    server.serve_forever()


def silent():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    announce(s.getsockname()[1])
    held = []
    while True:
        c, _ = s.accept()
        held.append(c)  # kept open, never written


def cert(path):
    from OpenSSL import crypto
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    c = crypto.X509()
    c.get_subject().CN = "127.0.0.1"
    c.set_serial_number(1)
    c.gmtime_adj_notBefore(-60)
    c.gmtime_adj_notAfter(3600)
    c.set_issuer(c.get_subject())
    c.set_pubkey(key)
    c.add_extensions([crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1"),
                      crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE")])
    c.sign(key, "sha256")
    with open(path, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, c))


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "ftp":
        ftp(*sys.argv[2:])
    elif kind == "http":
        http()
    elif kind == "silent":
        silent()
    elif kind == "cert":
        cert(sys.argv[2])
