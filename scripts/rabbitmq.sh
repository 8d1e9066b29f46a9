#!/usr/bin/env bash
# Starts or stops a private RabbitMQ with Web-STOMP on 127.0.0.1, everything in one run folder.
#   scripts/rabbitmq.sh start RUN_DIR   prints the broker's settings as shell assignments and writes
#                                       them to RUN_DIR/broker.env
#   scripts/rabbitmq.sh stop RUN_DIR
# Ports are chosen free for each run, so two runs never collide. RUN_DIR/ctl runs rabbitmqctl
# against this broker (tests use it to stop and start the broker).
set -euo pipefail

cmd="${1:-}"
run_dir="${2:-}"
[[ -n "$cmd" && -n "$run_dir" ]] || { echo "usage: $0 start|stop RUN_DIR" >&2; exit 2; }
mkdir -p "$run_dir"
run_dir="$(cd "$run_dir" && pwd)"
base="$run_dir/rabbitmq"

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
    local p
    while :; do
        p=$((20000 + RANDOM % 40000))
        port_in_use "$p" || { echo "$p"; return; }
    done
}

case "$cmd" in
start)
    rm -rf "$base"
    mkdir -p "$base/home" "$base/mnesia" "$base/log"
    epmd_port=$(free_port); dist_port=$(free_port); amqp_port=$(free_port); stomp_port=$(free_port); ws_port=$(free_port)
    login="ovu-client"
    passcode="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)"
    publisher_login="ovu-backend"
    publisher_passcode="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)"

    cat > "$base/rabbitmq.conf" <<CONF
listeners.tcp.default = 127.0.0.1:$amqp_port
stomp.listeners.tcp.1 = 127.0.0.1:$stomp_port
web_stomp.tcp.ip = 127.0.0.1
web_stomp.tcp.port = $ws_port
web_stomp.ws_path = /stomp
log.console = false
log.file.level = info
CONF
    echo "[rabbitmq_web_stomp]." > "$base/enabled_plugins"
    cat > "$base/env" <<ENV
export HOME="$base/home"
export RABBITMQ_NODENAME=rabbit@localhost
export ERL_EPMD_ADDRESS=127.0.0.1
export ERL_EPMD_PORT=$epmd_port
export RABBITMQ_CONFIG_FILE="$base/rabbitmq.conf"
export RABBITMQ_ENABLED_PLUGINS_FILE="$base/enabled_plugins"
export RABBITMQ_MNESIA_BASE="$base/mnesia"
export RABBITMQ_LOG_BASE="$base/log"
export RABBITMQ_PID_FILE="$base/rabbitmq.pid"
export RABBITMQ_DIST_PORT=$dist_port
export RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS="-kernel inet_dist_use_interface {127,0,0,1}"
ENV
    cat > "$run_dir/ctl" <<CTL
#!/usr/bin/env bash
source "$base/env"
# An Erlang node writes its crash dumps into its working folder: the run folder, never the caller's.
cd "$base"
exec /usr/lib/rabbitmq/bin/rabbitmqctl -n rabbit@localhost "\$@"
CTL
    chmod +x "$run_dir/ctl"

    (
        source "$base/env"
        # The node writes crash dumps into its working folder: keep them in the run folder.
        cd "$base"
        setsid /usr/bin/epmd -address 127.0.0.1 -port "$epmd_port" >/dev/null 2>&1 < /dev/null &
        echo $! > "$base/epmd.pid"
        setsid /usr/lib/rabbitmq/bin/rabbitmq-server >"$base/log/server.out" 2>&1 < /dev/null &
    )
    # The node needs a moment before rabbitmqctl can even reach it.
    started=0
    for _ in $(seq 30); do
        if "$run_dir/ctl" await_startup --timeout 90 >/dev/null 2>&1; then started=1; break; fi
        sleep 1
    done
    if [[ $started != 1 ]]; then
        echo "rabbitmq: the broker did not start; see $base/log" >&2
        tail -20 "$base/log/server.out" >&2 || true
        "$0" stop "$run_dir" || true
        exit 1
    fi
    # The clients' account subscribes and nothing more: a STOMP subscription to /topic/... is a
    # queue of its own ("stomp-subscription-...") bound to amq.topic, which it may declare, bind and
    # read; it may read from amq.topic but not write to it, so whoever holds the clients' account
    # (every installed client has it) cannot publish a notice. The backend publishes with its own.
    "$run_dir/ctl" add_user "$login" "$passcode" >/dev/null
    "$run_dir/ctl" set_permissions -p / "$login" '^stomp-subscription-.*' '^stomp-subscription-.*' \
        '^(stomp-subscription-.*|amq\.topic)$' >/dev/null
    "$run_dir/ctl" add_user "$publisher_login" "$publisher_passcode" >/dev/null
    "$run_dir/ctl" set_permissions -p / "$publisher_login" '.*' '.*' '.*' >/dev/null
    # Virtual hosts for tests that run side by side: each test process leases one (a lock file in
    # RUN_DIR/vhost-leases), so one test's backend never publishes to another test's client. The
    # same rights as on "/"; made in one call.
    vhosts="${OVU_TEST_BROKER_VHOSTS:-64}"
    mkdir -p "$run_dir/vhost-leases"
    python3 - "$vhosts" "$login" "$publisher_login" > "$base/vhosts.json" <<'PY'
import json, sys
count, client, publisher = int(sys.argv[1]), sys.argv[2], sys.argv[3]
names = [f"ovu-test-{n}" for n in range(1, count + 1)]
subscriber = "^stomp-subscription-.*"
print(json.dumps({
    "vhosts": [{"name": n} for n in names],
    "permissions": [p for n in names for p in (
        {"user": client, "vhost": n, "configure": subscriber, "write": subscriber,
         "read": "^(stomp-subscription-.*|amq\\.topic)$"},
        {"user": publisher, "vhost": n, "configure": ".*", "write": ".*", "read": ".*"})],
}))
PY
    "$run_dir/ctl" import_definitions "$base/vhosts.json" >/dev/null

    {
        echo "OVU_TEST_STOMP_URL=ws://127.0.0.1:$ws_port/stomp"
        echo "OVU_TEST_STOMP_LOGIN=$login"
        echo "OVU_TEST_STOMP_PASSCODE=$passcode"
        echo "OVU_TEST_PUBLISHER_LOGIN=$publisher_login"
        echo "OVU_TEST_PUBLISHER_PASSCODE=$publisher_passcode"
        echo "OVU_TEST_BROKER_CTL=$run_dir/ctl"
        echo "OVU_TEST_BROKER_PIDFILE=$base/rabbitmq.pid"
        echo "OVU_TEST_BROKER_VHOSTS=$vhosts"
        echo "OVU_TEST_BROKER_LEASES=$run_dir/vhost-leases"
    } > "$run_dir/broker.env"
    cat "$run_dir/broker.env"
    ;;
stop)
    [[ -f "$base/env" ]] || exit 0
    "$run_dir/ctl" stop >/dev/null 2>&1 || true
    if [[ -f "$base/rabbitmq.pid" ]]; then
        pid="$(cat "$base/rabbitmq.pid")"
        kill -CONT "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    fi
    # The Erlang VM may outlive the pid in the pid file for a moment: wait for every process of this
    # node (its command line names the run folder), then end the stragglers.
    for _ in $(seq 100); do pgrep -f -- "$base/home" >/dev/null || break; sleep 0.1; done
    pkill -9 -f -- "$base/home" 2>/dev/null || true
    [[ -f "$base/epmd.pid" ]] && kill "$(cat "$base/epmd.pid")" 2>/dev/null || true
    ;;
*)
    echo "usage: $0 start|stop RUN_DIR" >&2; exit 2 ;;
esac
