"""The HTTP server of the stand-ins in the Windows end-to-end cases: every request line is
appended to a log file, so a case sees what reached it, and a GET is answered by a function of
the path that gives the body and its content type, or None for 404."""
import http.server


def serve(host, port, log_file, answer):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            with open(log_file, "a", encoding="utf-8") as log:
                log.write(self.requestline + "\n")
            found = answer(self.path)
            body, kind = found if found else (b"", "text/plain")
            self.send_response(200 if found else 404)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    http.server.ThreadingHTTPServer((host, port), Handler).serve_forever()
