"""Times psdconvert against ImageMagick on the benchmark sets, side by side in one run.

usage: compare.py --psdconvert PATH --data DIR [--sets A,B,C,D,E] [--runs N] [--work DIR]

Each run converts a set with both tools, alternating which goes first, after one warm-up
run of each that is not counted. Each conversion is a child process whose CPU time and
peak memory come from the kernel's accounting of that child (wait4). A set of several
documents (E) is one batch: its files one after another, wall and CPU time summed, peak
memory the largest of them. Every output of psdconvert is read back and compared with the
composite decoded by psd-tools; a mismatch stops the benchmark.

Prints per set the medians of both tools and psdconvert's ratio to ImageMagick, with the
goal of each ratio, and the load of the machine while the set ran.
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import composite_reference  # noqa: E402
import pdf_samples  # noqa: E402

SETS = {
    'A': ['A_rgb8_6000x4000.psd'],
    'B': ['B_rgb16_6000x4000.psd'],
    'C': ['C_cmyk8_a4_600dpi.psd'],
    'D': ['D_rgb8_layers_3000x2000.psd'],
    'E': ['E_small/E_%02d_800x600.psd' % i for i in range(50)],
}
# Largest ratio psdconvert / ImageMagick each goal allows (None: reported only).
WALL_GOAL = {'A': 0.3, 'B': 0.3, 'C': 0.3, 'D': 0.3, 'E': 0.5}
SIZE_GOAL = {'A': 0.55, 'C': 0.55}
MEMORY_GOAL = 1.0
IMAGEMAGICK = '/usr/bin/convert'


def run_child(argv, scratch):
    """(wall s, cpu s, peak KiB) of one process, from the kernel's accounting of it.

    The peak comes from /usr/bin/time: Linux keeps a process's peak across exec, so a child
    forked straight from this (large) Python process would report Python's memory as its own.
    """
    report = os.path.join(scratch, 'time.txt')
    start = time.perf_counter()
    child = subprocess.Popen(['/usr/bin/time', '-f', '%M', '-o', report] + argv,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    err = child.stderr.read().decode(errors='replace')
    child.stderr.close()
    if child.returncode != 0:
        raise RuntimeError('%s failed (%d): %s' % (' '.join(argv), child.returncode, err.strip()))
    peak = int(open(report).read().split()[-1])
    return wall, usage.ru_utime + usage.ru_stime, peak


def convert_batch(tool, inputs, out_dir, psdconvert):
    """Converts every input; returns wall, cpu, peak and total output size, and the outputs."""
    wall = cpu = 0.0
    peak = size = 0
    outputs = []
    for i, path in enumerate(inputs):
        out = os.path.join(out_dir, '%s-%02d.pdf' % (tool, i))
        if tool == 'psdconvert':
            argv = [psdconvert, '-out', 'pdf', '-o', out, path]
        else:
            argv = [IMAGEMAGICK, path + '[0]', out]
        w, c, p = run_child(argv, out_dir)
        wall += w
        cpu += c
        peak = max(peak, p)
        size += os.path.getsize(out)
        outputs.append(out)
    return dict(wall=wall, cpu=cpu, peak=peak, size=size), outputs


def check_lossless(outputs, inputs, references):
    for out, src in zip(outputs, inputs):
        image = pdf_samples.read_page_image(out)
        if image.samples is None:
            raise RuntimeError('%s: image stored with %s, not read back' % (out, image.filters))
        got = hashlib.sha256(image.samples).hexdigest()
        if got != references[src]:
            raise RuntimeError('%s: samples differ from the composite of %s' % (out, src))


def imagemagick_depth(outputs):
    image = pdf_samples.read_page_image(outputs[0], decode=False)
    return '%d-bit %s' % (image.bits, '+'.join(image.filters) or 'raw')


def load_average():
    return float(open('/proc/loadavg').read().split()[0])


def fmt_row(name, ours, theirs, goal, scale=1.0, unit=''):
    ratio = ours / theirs if theirs else float('nan')
    verdict = '' if goal is None else ('meets <=%.2f' % goal if ratio <= goal else 'MISSES <=%.2f' % goal)
    return '  %-12s %12.3f%s %12.3f%s %8.3f  %s' % (name, ours * scale, unit, theirs * scale, unit,
                                                   ratio, verdict)


def bench_set(key, args, references):
    inputs = [os.path.join(args.data, f) for f in SETS[key]]
    out_dir = os.path.join(args.work, key)
    os.makedirs(out_dir, exist_ok=True)
    samples = {'psdconvert': [], 'imagemagick': []}
    loads = [load_average()]
    im_kind = ''
    for run in range(args.runs + 1):  # run 0 warms the page cache and is not counted
        order = ['psdconvert', 'imagemagick'] if run % 2 == 0 else ['imagemagick', 'psdconvert']
        for tool in order:
            result, outputs = convert_batch(tool, inputs, out_dir, args.psdconvert)
            if tool == 'psdconvert':
                check_lossless(outputs, inputs, references)
            else:
                im_kind = imagemagick_depth(outputs)
            if run > 0:
                samples[tool].append(result)
            for out in outputs:
                os.remove(out)
        loads.append(load_average())
    med = {tool: {k: statistics.median(r[k] for r in rs) for k in rs[0]}
           for tool, rs in samples.items()}
    spread = {tool: (min(r['wall'] for r in rs), max(r['wall'] for r in rs)) for tool, rs in samples.items()}
    ours, theirs = med['psdconvert'], med['imagemagick']
    print('set %s: %d file(s), %d runs, load %.1f..%.1f, ImageMagick writes %s, psdconvert output lossless'
          % (key, len(inputs), args.runs, min(loads), max(loads), im_kind))
    print('  %-12s %13s %13s %8s' % ('median', 'psdconvert', 'ImageMagick', 'ratio'))
    print(fmt_row('wall s', ours['wall'], theirs['wall'], WALL_GOAL.get(key)))
    print(fmt_row('cpu s', ours['cpu'], theirs['cpu'], None))
    print(fmt_row('peak MiB', ours['peak'], theirs['peak'], MEMORY_GOAL, 1 / 1024))
    print(fmt_row('output MB', ours['size'], theirs['size'], SIZE_GOAL.get(key), 1e-6))
    print('  wall min..max: psdconvert %.3f..%.3f, ImageMagick %.3f..%.3f'
          % (spread['psdconvert'] + spread['imagemagick']))
    sys.stdout.flush()
    shutil.rmtree(out_dir, ignore_errors=True)
    return dict(key=key, ours=ours, theirs=theirs)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--psdconvert', required=True)
    ap.add_argument('--data', required=True)
    ap.add_argument('--sets', default='A,B,C,D,E')
    ap.add_argument('--runs', type=int, default=5)
    ap.add_argument('--work', default=None, help='folder for the outputs (default DATA/out)')
    args = ap.parse_args()
    args.work = args.work or os.path.join(args.data, 'out')
    keys = args.sets.split(',')
    inputs = [os.path.join(args.data, f) for k in keys for f in SETS[k]]
    references = composite_reference.reference_checksums(args.data, inputs)
    version = subprocess.run([args.psdconvert, '--version'], capture_output=True, text=True).stdout.strip()
    print('%s; %d processor(s); %s' % (version, os.cpu_count(), time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())))
    for key in keys:
        bench_set(key, args, references)
    shutil.rmtree(args.work, ignore_errors=True)


if __name__ == '__main__':
    main()
