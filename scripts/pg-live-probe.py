#!/usr/bin/env python3
# How soon a payment a delegate takes reaches the merchant's other device and the portal customer,
# on the shared PostgreSQL server, over libpq in three processes: two listen as the merchant and as
# the portal customer on their channels, this one takes the payments as the delegate (the
# application's own procedure), then prints each latency and the medians. Needs the shop of
# scripts/pg-demo-shop.sh (the same environment variables name its phones and passwords).
#
#   scripts/pg-live-probe.py CONNINFO [PAYMENTS]     CONNINFO reaches the database as velto_client
#
# This is the server's half of the way: the windows add their own reading and painting after it.
import ctypes, json, os, select, statistics, subprocess, sys, time

pq = ctypes.cdll.LoadLibrary("libpq.so.5")
pq.PQconnectdb.restype = ctypes.c_void_p
pq.PQconnectdb.argtypes = [ctypes.c_char_p]
pq.PQstatus.argtypes = [ctypes.c_void_p]
pq.PQerrorMessage.restype = ctypes.c_char_p
pq.PQerrorMessage.argtypes = [ctypes.c_void_p]
pq.PQexecParams.restype = ctypes.c_void_p
pq.PQexecParams.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p,
                            ctypes.POINTER(ctypes.c_char_p), ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
pq.PQresultStatus.argtypes = [ctypes.c_void_p]
pq.PQresultErrorMessage.restype = ctypes.c_char_p
pq.PQresultErrorMessage.argtypes = [ctypes.c_void_p]
pq.PQgetvalue.restype = ctypes.c_char_p
pq.PQgetvalue.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
pq.PQntuples.argtypes = [ctypes.c_void_p]
pq.PQclear.argtypes = [ctypes.c_void_p]
pq.PQsocket.argtypes = [ctypes.c_void_p]
pq.PQconsumeInput.argtypes = [ctypes.c_void_p]


class Notify(ctypes.Structure):
    _fields_ = [("relname", ctypes.c_char_p), ("be_pid", ctypes.c_int), ("extra", ctypes.c_char_p)]


pq.PQnotifies.restype = ctypes.POINTER(Notify)
pq.PQnotifies.argtypes = [ctypes.c_void_p]
pq.PQfreemem.argtypes = [ctypes.c_void_p]


def connect(conninfo):
    c = pq.PQconnectdb(conninfo.encode())
    if pq.PQstatus(c) != 0:
        sys.exit(pq.PQerrorMessage(c).decode())
    return c


def q(c, sql, *params):
    arr = (ctypes.c_char_p * max(1, len(params)))(*[None if p is None else str(p).encode() for p in params])
    r = pq.PQexecParams(c, sql.encode(), len(params), None, arr, None, None, 0)
    if pq.PQresultStatus(r) not in (1, 2):
        sys.exit(pq.PQresultErrorMessage(r).decode())
    out = [pq.PQgetvalue(r, i, 0).decode() for i in range(pq.PQntuples(r))]
    pq.PQclear(r)
    return out


def sign_in(c, email, password):
    session = json.loads(q(c, "SELECT velto.sign_in(p_email => $1, p_password => $2)::text", email, password)[0])
    q(c, "SELECT set_config('velto.token', $1, false)", session["access_token"])
    return session["user"]["id"]


def email(env, default):
    digits = "".join(ch for ch in os.environ.get(env, default) if ch.isdigit())
    return "964" + digits[-10:] + "@velto.app"


def measure(conninfo, count):
    password = os.environ.get("VELTO_DEMO_PASSWORD", "Velto-2025")
    merchant = email("VELTO_DEMO_MERCHANT_PHONE", "07701234567")
    portal = email("VELTO_DEMO_PORTAL_PHONE", "07501112222")
    delegate = os.environ.get("VELTO_DEMO_DELEGATE", "collector")
    seconds = str(30 + 2 * count)
    listeners = {name: subprocess.Popen([sys.executable, __file__, "listen", name, conninfo, who, password, seconds],
                                        stdout=subprocess.PIPE, text=True)
                 for name, who in (("merchant", merchant), ("portal", portal))}
    for p in listeners.values():
        if not p.stdout.readline().startswith("ready"):
            sys.exit("a listener did not start")
    sent = []
    for i in range(count):
        # A different amount each time: the store refuses the same one twice in a row as a duplicate.
        out = subprocess.run([sys.executable, __file__, "pay", conninfo, merchant, password, delegate,
                              str(1000 + 10 * i)], capture_output=True, text=True, check=True).stdout
        if '"success": true' not in out:
            sys.exit("the payment was refused: " + out)
        sent.append(float(out.split()[0]))
        time.sleep(1)
    seen = {}
    for name, p in listeners.items():
        p.terminate()
        seen[name] = [float(line.split()[0]) for line in p.stdout.read().splitlines()
                      if line.split()[2:3] == ["payments"]]
    for name, times in seen.items():
        lat = [round((min([t for t in times if t >= s] or [float("nan")]) - s) * 1000, 1) for s in sent]
        print("%s: %s ms, median %.1f ms" % (name, lat, statistics.median(lat)))


mode = sys.argv[1] if len(sys.argv) > 1 else ""
if mode not in ("listen", "pay"):
    if not mode:
        sys.exit("usage: pg-live-probe.py CONNINFO [PAYMENTS]")
    measure(mode, int(sys.argv[2]) if len(sys.argv) > 2 else 7)
elif mode == "listen":
    name, conninfo, email, password, seconds = sys.argv[2:7]
    c = connect(conninfo)
    sign_in(c, email, password)
    own = json.loads(q(c, "SELECT array_to_json(velto.my_channels())")[0])[0]
    q(c, 'LISTEN "%s"' % own)
    print("ready", name, flush=True)
    end = time.time() + float(seconds)
    sock = pq.PQsocket(c)
    while time.time() < end:
        select.select([sock], [], [], 0.5)
        pq.PQconsumeInput(c)
        while True:
            n = pq.PQnotifies(c)
            if not n:
                break
            t = time.time()
            body = json.loads(n.contents.extra.decode())
            pq.PQfreemem(n)
            print("%.4f %s %s %s" % (t, name, body.get("table"), body.get("type")), flush=True)
elif mode == "pay":
    conninfo, email, password, delegate, amount = sys.argv[2:7]
    c = connect(conninfo)
    uid = sign_in(c, email, password)
    contract, customer, remaining = q(
        c, "SELECT id || ' ' || customer_id || ' ' || remaining_amount FROM installments LIMIT 1")[0].split()
    delegate_id = q(c, "SELECT id FROM delegates WHERE username = $1", delegate)[0]
    today = time.strftime("%Y-%m-%d")
    t0 = time.time()
    reply = q(c, "SELECT public.save_payment_delegate(p_customer_id => $1, p_installment_id => $2, "
                 "p_payment_date => $3, p_amount_paid => $4, p_user_id => $5, p_due_date => $6, "
                 "p_delegate_id => $7, p_remaining_amount => $8)::text",
              customer, contract, today + "T12:00:00.000", amount, uid, today + "T00:00:00.000", delegate_id,
              float(remaining) - float(amount))[0]
    t1 = time.time()
    print("%.4f sent %.4f answered %s" % (t0, t1, reply), flush=True)
