#!/usr/bin/env python3
"""The anchor for relevance_quality: a plain, well-known learner trained on exactly the same ratings.

Reads the folder relevance_quality --export writes (articles.tsv, readers.tsv, orders.tsv, runs.tsv) and,
for every run, trains TF-IDF + logistic regression on the rated articles only and scores every other
article. Readers of what is shown are simulated with this learner's own ranking, by the same round rule as
relevance_quality (each round the first 20 unrated articles of the list, ties in the seed's order).

Choices, fixed once and not tuned on these readers:
- TfidfVectorizer(sublinear_tf=True, lowercase=True), default token pattern, fitted on the rated articles
  of the run only (the held-out ones are never seen while training). Tokenising is done once for all
  articles; the per-run vocabulary and document frequencies come from the rated ones, which gives exactly
  what TfidfVectorizer fitted on them gives.
- LogisticRegression(C=1.0, class_weight="balanced"), liked = rating > 0 against everything else.
- Before the rated articles hold both a liked and another article, every article scores the same.

Prints a Markdown table (ROC AUC and top-10 precision, mean / worst seed) and writes anchor.tsv (reader,
ratings, AUC mean, AUC worst, top-10 mean, top-10 worst) into the folder for relevance_quality to read.

usage: relevance_anchor.py DIR
"""
import sys

try:
    import numpy as np
    from sklearn.feature_extraction.text import CountVectorizer, TfidfTransformer
    from sklearn.linear_model import LogisticRegression
    from sklearn.metrics import roc_auc_score
except ImportError as e:  # relevance_quality says so and goes on
    print(f"relevance_anchor: {e}; install it with: sudo apt-get install python3-sklearn", file=sys.stderr)
    sys.exit(3)

TOP = 10
PER_ROUND = 20
C = 1.0


def read_tsv(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def load(folder):
    articles = read_tsv(f"{folder}/articles.tsv")
    topics = [a[1] for a in articles]
    texts = [a[2] if len(a) > 2 else "" for a in articles]
    readers = [(r[0], r[1], r[2], r[3]) for r in read_tsv(f"{folder}/readers.tsv")]
    orders = {int(o[0]): [int(i) for i in o[1:]] for o in read_tsv(f"{folder}/orders.tsv")}
    runs = {}  # (reader, seed, n) -> [(index, rating)]
    for r in read_tsv(f"{folder}/runs.tsv"):
        runs[(r[0], int(r[1]), int(r[2]))] = [tuple(int(v) for v in p.split(":")) for p in r[3:]]
    return topics, texts, readers, orders, runs


class Learner:
    """TF-IDF + logistic regression over token counts computed once for all articles."""

    def __init__(self, texts):
        self.counts = CountVectorizer(lowercase=True).fit_transform(texts).tocsr()

    def scores(self, rated, liked, others):
        """Decision values of the articles `others` after training on `rated` (liked: bool per rated)."""
        if len(set(liked)) < 2:
            return np.zeros(len(others))
        train = self.counts[rated]
        vocabulary = np.flatnonzero(train.getnnz(axis=0))
        tfidf = TfidfTransformer(sublinear_tf=True).fit(train[:, vocabulary])
        model = LogisticRegression(C=C, class_weight="balanced", max_iter=1000)
        model.fit(tfidf.transform(train[:, vocabulary]), liked)
        return model.decision_function(tfidf.transform(self.counts[others][:, vocabulary]))


def measure(scores, others, kinds, position):
    """ROC AUC (ties half) and top-10 precision (ties in the seed's order) of the held-out articles."""
    liked = np.array([kinds[i] > 0 for i in others])
    auc = roc_auc_score(liked, scores) if 0 < liked.sum() < len(liked) else float("nan")
    ranked = sorted(range(len(others)), key=lambda k: (-scores[k], position[others[k]]))[:TOP]
    return auc, sum(liked[k] for k in ranked) / len(ranked)


def random_run(learner, ratings, kinds, position):
    rated = [i for i, _ in ratings]
    taken = set(rated)
    others = [i for i in range(len(kinds)) if i not in taken]
    scores = learner.scores(rated, [r > 0 for _, r in ratings], others)
    return measure(scores, others, kinds, position)


def shown_run(learner, order, counts, kinds):
    """A reader of what is shown, ranked by this learner; the figures at each number of ratings."""
    position = {i: p for p, i in enumerate(order)}
    # The list holds the first half of the order; the second half is held out, as in relevance_quality.
    half = len(order) // 2
    listed, held = order[:half], order[half:]
    rated, liked, figures = [], [], {}
    while len(rated) < counts[-1]:
        taken = set(rated)
        others = [i for i in listed if i not in taken]
        if not others:
            break
        scores = learner.scores(rated, liked, others)
        ranked = sorted(range(len(others)), key=lambda k: (-scores[k], position[others[k]]))
        for k in ranked[:PER_ROUND]:
            if len(rated) == counts[-1]:
                break
            rated.append(others[k])
            liked.append(kinds[others[k]] > 0)  # the taste rule: only the sign of a rating is learned here
            if len(rated) in counts:
                figures[len(rated)] = measure(learner.scores(rated, liked, held), held, kinds, position)
    return figures


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    topics, texts, readers, orders, runs = load(sys.argv[1])
    learner = Learner(texts)
    seeds = sorted(orders)
    counts = sorted({n for _, _, n in runs})
    results = {}  # (reader, n) -> [(auc, precision)] over seeds
    for name, liked_topic, disliked_topic, kind in readers:
        kinds = [1 if t == liked_topic else -1 if t == disliked_topic else 0 for t in topics]
        for seed in seeds:
            position = {i: p for p, i in enumerate(orders[seed])}
            if kind == "shown":
                for n, f in shown_run(learner, orders[seed], counts, kinds).items():
                    results.setdefault((name, n), []).append(f)
            else:
                for n in counts:
                    results.setdefault((name, n), []).append(random_run(learner, runs[(name, seed, n)], kinds, position))

    print(f"TF-IDF (sublinear tf, lower case, default tokens, fitted on the rated articles) + logistic regression "
          f"(C={C}, balanced classes, liked = rating > 0), seeds {seeds[0]}..{seeds[-1]}; each cell mean / worst.\n")
    print(f"| reader | ratings | ROC AUC | top-{TOP} precision |\n|---|---:|---:|---:|")
    rows = []
    for name, *_ in readers:
        for n in counts:
            aucs = np.array([a for a, _ in results[(name, n)]])
            tops = np.array([p for _, p in results[(name, n)]])
            row = (name, n, np.nanmean(aucs), np.nanmin(aucs), tops.mean(), tops.min())
            rows.append(row)
            print(f"| {name} | {n} | {row[2]:.3f} / {row[3]:.3f} | {100 * row[4]:.0f}% / {100 * row[5]:.0f}% |")
    with open(f"{sys.argv[1]}/anchor.tsv", "w", encoding="utf-8") as f:
        for row in rows:
            f.write("\t".join(str(v) for v in row) + "\n")


if __name__ == "__main__":
    main()
