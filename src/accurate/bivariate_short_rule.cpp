// The bivariate functions' short rule: almost every call with limits within
// +-2^20, at a tenth of the general method's cost.
//
// Limits within +-2^20 go first to the short rule (by_short_rule below):
// Plackett's identity from rho = 0, or from rho = +-1 where that is not
// certified, in tau = tan(theta / 2), by the 21-point Kronrod rule on a
// few pieces, which certifies its own result (to 2^-56 before rounding) or
// gives the call to the general method (bivariate_general.cpp).  The
// method and its certificate are written above by_short_rule.
#include "bivariate_scaled.h"
#include "bivariate_nodes.h"

namespace quorvanta::accurate::bivariate {

namespace {


constexpr int most_pieces = 24;

// q = N/M with N = x (1 + tau^2) - 2 y tau and M = 1 - tau^2 at t, and
// dq/dt, in doubles.  From an end, in t itself (tau = side (1 - t) would
// lose t's low bits next to the end, where the integrand may change by e^8
// over a few units of t): N = 2 (x - side y)(1 - t) + x t^2, M = t (2 - t).
struct Offset {
    double q;
    double dq;
};

Offset offset_at(const ShortRule& rule, double t)
{
    double n = 0.0, m = 0.0, dn = 0.0, dm = 0.0;
    if (rule.from_end) {
        const double c = rule.x - rule.side * 0.5 * rule.twice_y;
        if (c == 0.0) {
            // x = side y: q = x t / (2 - t), smooth at t = 0
            const double d = 2.0 - t;
            return {rule.x * t / d, 2.0 * rule.x / (d * d)};
        }
        n = 2.0 * c * (1.0 - t) + rule.x * t * t;
        m = t * (2.0 - t);
        dn = 2.0 * rule.x * t - 2.0 * c;
        dm = 2.0 - 2.0 * t;
    } else {
        const double tau = rule.side * t;
        n = rule.x * (1.0 + tau * tau) - rule.twice_y * tau;
        m = (1.0 - tau) * (1.0 + tau);
        dn = rule.side * (2.0 * rule.x * tau - rule.twice_y);
        dm = -2.0 * t;
    }
    return {n / m, (dn * m - n * dm) / (m * m)};
}

// D at t, in doubles, for the cut-off and the bounds.
double exponent_at(const ShortRule& rule, double t)
{
    const double q = offset_at(rule, t).q;
    return 0.5 * q * q;
}

// |dD/dt| = |q dq/dt| at t, in doubles.
double slope_at(const ShortRule& rule, double t)
{
    const Offset o = offset_at(rule, t);
    const double slope = o.q * o.dq;
    return slope < 0.0 ? -slope : slope;
}

// The piece's bound: its length times the integrand's largest value on it.
// D is monotone on either side of the peak, so on a piece without it the
// integrand is largest at an end (and 1/(1 + tau^2) <= 1); D in doubles
// errs far below the factor 2 allowed for it.
double bound_of(const ShortRule& rule, const Piece& piece)
{
    const double low = piece.start.hi;
    const double high = low + piece.length.hi;
    double largest = 1.0;
    if (!(rule.t_peak > low && rule.t_peak < high)) {
        const double at_low = exponent_at(rule, low);
        const double at_high = exponent_at(rule, high);
        largest = 2.0 * exp_negative(dd::of((at_low < at_high ? at_low : at_high) - rule.least.hi)).hi;
    }
    return piece.length.hi * (largest < 1.0 ? largest : 1.0);
}


// Cuts the piece, on which the integrand is monotone, into layers from its
// end of the larger integrand over each of which D rises by about 8 (the
// first two) or 16, up to where it has risen by 64 from the least D, and
// what is left: the layers are smooth on the rule's scale, and what is
// left has its bound below e^-64 of the largest value.  Where the piece is
// not steep (D rises by less than 16 over a quarter of it) nothing is cut.
// The layers' ends are double-doubles: next to a singular end a layer may
// be far narrower than a unit of t.  Returns the number of pieces written
// at out (the layers, then what is left if anything), at most room; 0
// where nothing was cut.
int cut_into_layers(const ShortRule& rule, const Piece& piece, Piece* out, int room)
{
    const double low = piece.start.hi;
    const double high = low + piece.length.hi;
    if (rule.t_peak > low && rule.t_peak < high) {
        return 0;
    }
    const bool from_high = exponent_at(rule, high) < exponent_at(rule, low);
    const DoublePair far_end = dd::add(piece.start, piece.length);
    DoublePair edge = from_high ? far_end : piece.start;
    int made = 0;
    while (made < room - 1) {
        const double rise = made < 2 ? 8.0 : 16.0;
        const double slope = slope_at(rule, edge.hi);
        const double step = slope > 0.0 ? rise / slope : infinity;  // no division by 0 (and its flag)
        if (!(step < (made == 0 ? 0.125 : 0.5) * (high - low)) ||
            !((from_high ? edge.hi - step > low : edge.hi + step < high)) ||
            exponent_at(rule, edge.hi) - rule.least.hi >= 64.0) {
            break;
        }
        const DoublePair next = dd::add(edge, from_high ? -step : step);
        out[made++] = from_high ? Piece{next, dd::subtract(edge, next), {}, 0.0, 0.0}
                                : Piece{edge, dd::subtract(next, edge), {}, 0.0, 0.0};
        edge = next;
    }
    if (made > 0) {
        out[made++] = from_high ? Piece{piece.start, dd::subtract(edge, piece.start), {}, 0.0, 0.0}
                                : Piece{edge, dd::subtract(far_end, edge), {}, 0.0, 0.0};
    }
    return made;
}

}  // namespace

bool by_short_rule(double x, double y, double rho, bool from_end, Scaled& value, int lanes)
{
    const double magnitude = y < 0.0 ? -y : y;
    const double size = rho < 0.0 ? -rho : rho;
    const TakePiece take = node_copies(lanes).piece;
    if (!(magnitude <= 0x1p20) || !(size >= 0x1p-500) || take == nullptr) {
        return false;
    }
    ShortRule rule{x, 2.0 * y, rho < 0.0 ? -1.0 : 1.0, from_end, {0.0, 0.0}, -1.0};
    // |tau_rho| = |rho| / (1 + s), s = sqrt((1 - rho)(1 + rho))
    const DoublePair s = dd::square_root(dd::multiply(two_sum(1.0, -rho), two_sum(1.0, rho)));
    const DoublePair end = dd::divide(dd::of(size), dd::add(s, 1.0));
    DoublePair exponent = dd::scaled(two_prod(y, y), 0.5);
    // t runs over [0, length]; the integrand peaks at r = a = x/y, t_peak.
    const DoublePair length = from_end ? dd::add(dd::negated(end), 1.0) : end;
    const double a = x / y;
    const double tau_peak = a / (1.0 + quorvanta::math::sqrt((1.0 - a) * (1.0 + a)));
    const double t_peak = from_end ? 1.0 - rule.side * tau_peak : rule.side * tau_peak;
    const bool peak_inside = t_peak >= 0.0 && t_peak <= length.hi;
    rule.t_peak = peak_inside ? t_peak : -1.0;
    // The least D on the interval: 0 at the peak, else at the nearer end,
    // D(0) = x^2/2 from the independent case or D(rho) = (x - rho y)^2 /
    // (2 s^2) (D(+-1) is infinite unless the peak is there).  Taken out of
    // every node and into the common factor, it keeps the nodes' values
    // from underflowing where the probability is far below the doubles
    // (its logarithm is not).
    bool least_at_zero = false;  // else at rho (or at the peak)
    if (!peak_inside) {
        const DoublePair off = dd::divide(dd::add(two_prod(-rho, y), x), s);
        const DoublePair at_rho = dd::scaled(dd::multiply(off, off), 0.5);
        const DoublePair at_0 = dd::scaled(two_prod(x, x), 0.5);
        least_at_zero = !from_end && at_0.hi < at_rho.hi;
        rule.least = least_at_zero ? at_0 : at_rho;
    }
    exponent = dd::add(exponent, rule.least);

    // The value the integral is added to or subtracted from.
    Scaled start = zero_value;
    const bool subtracted = from_end ? rho > 0.0 : rho < 0.0;
    if (!from_end) {
        start = product(lower_tail(x), lower_tail(y));
    } else if (rho > 0.0) {
        start = lower_tail(x < y ? x : y);  // Phi2(x, y; 1)
    } else {
        start = degenerate_at_minus_one(x, y);
    }
    // From rho = 0 with rho < 0 the integral is subtracted, and the result
    // is kept only where it is at least 1/32 of Phi(x) Phi(y).  X + Y is
    // normal with variance 2 (1 + rho), so Phi2 <= Phi(t), t = (x + y) /
    // sqrt(2 (1 + rho)), and Phi(t) < phi(t) / |t| for t < 0: where that is
    // below 1/64 of Phi(x) Phi(y) the subtraction certainly cancels too far
    // (the margin of 2 is far above this bound's roundings), and the start
    // at rho = -1 is the one to take, without integrating from here first.
    if (!from_end && rho < 0.0 && !is_zero(start)) {
        const double sum = x + y;
        const double variance = 2.0 + 2.0 * rho;
        if (sum < 0.0 && sum * sum > variance) {
            const double t = sum / quorvanta::math::sqrt(variance);
            const double log_bound = -0.5 * t * t - log_parts(-t).hi - 0.9189385332046727;
            if (log_bound < log_of(start).hi - 4.1588830833596715) {  // log 64
                return false;
            }
        }
    }
    // Where even the integral's bound, its length times the integrand's
    // largest value, is below 2^-60 of that value, no node is needed.
    if (!is_zero(start) && ratio_of(Scaled{dd::multiply(length, one_over_pi), exponent}, start) <= 0x1p-60) {
        value = start;
        return true;
    }

    // The pieces, from the end down.  From rho = +-1 each is as long as
    // half its distance to t = 0, down to where the integrand is below
    // e^-52 of its largest value and falling towards t = 0 (D increases
    // towards t = 0 below the peak), so that the rest is at most its length
    // times exp(-D) at its top, checked against the sum below.  From rho = 0 each is as long as
    // half its distance to tau = +-1, down to above 1/8 (where the end is
    // below 5/12, one piece).  Where that takes more than half the room
    // (rho next to +-1, or x -+ y next to 0 from rho = +-1, where the
    // integrand does not vanish at t = 0), the rule is not tried.
    Piece pieces[most_pieces];
    int count = 0;
    double rest_from = 0.0;  // the bottom of the lowest piece from rho = +-1
    // e^-52 below the integrand's largest value, at the peak or at rho
    const double cut_off = rule.least.hi + 52.0;
    DoublePair top = from_end ? length : end;
    if (from_end && x == rule.side * y) {
        // x = side y: D = (x t / (2 - t))^2 / 2 has no singularity at t = 0
        // (the integrand peaks there), and one piece covers it.
        pieces[count++] = {dd::of(0.0), length, {}, 0.0, 0.0};
        top = dd::of(0.0);
    }
    while (top.hi > 0.0) {
        if (count == most_pieces / 2) {
            return false;
        }
        DoublePair bottom{};
        if (from_end) {
            bottom = dd::multiply(top, 0x1.5555555555555p-1);  // 2/3
        } else {
            const DoublePair next = dd::subtract(top, dd::scaled(dd::add(dd::negated(top), 1.0), 0.5));
            bottom = next.hi > 0.125 ? next : dd::of(0.0);
        }
        pieces[count++] = {bottom, dd::subtract(top, bottom), {}, 0.0, 0.0};
        top = bottom;
        if (from_end && (bottom.hi < t_peak || !peak_inside) && exponent_at(rule, bottom.hi) >= cut_off) {
            rest_from = bottom.hi;
            break;
        }
    }
    // Where the integrand is monotone and falls steeply from its larger end
    // (the top, at rho, or t = 0 from the independent case), the piece at
    // that end is cut into layers.
    if (!peak_inside) {
        const int steep = least_at_zero ? count - 1 : 0;
        Piece layers[most_pieces / 4];
        const int made = cut_into_layers(rule, pieces[steep], layers, most_pieces / 2 - count + 1 < most_pieces / 4
                                                                            ? most_pieces / 2 - count + 1
                                                                            : most_pieces / 4);
        if (made > 0) {
            pieces[steep] = layers[made - 1];  // what is left
            for (int j = 0; j < made - 1; ++j) {
                pieces[count++] = layers[j];
            }
        }
    }
    // The pieces in the order of their bounds, largest first; those whose
    // bounds together are below 2^-64 of the sum so far are not taken: each
    // counts below as unresolved, and their bounds as error (which the
    // certificate allows only where they are negligible).  In the far tails
    // these are the steep side's last layer and what lies beyond it.
    int order[most_pieces];
    for (int j = 0; j < count; ++j) {
        pieces[j].bound = bound_of(rule, pieces[j]);
        int i = j;
        for (; i > 0 && pieces[order[i - 1]].bound < pieces[j].bound; --i) {
            order[i] = order[i - 1];
        }
        order[i] = j;
    }
    // rest[i]: the bounds of the pieces from the i-th on, summed from the
    // smallest (a running difference would lose them to the largest).
    double rest[most_pieces + 1];
    rest[count] = 0.0;
    for (int i = count - 1; i >= 0; --i) {
        rest[i] = rest[i + 1] + pieces[order[i]].bound;
    }
    DoublePair kronrod = dd::of(0.0);
    double skipped = 0.0;
    for (int i = 0; i < count; ++i) {
        Piece& piece = pieces[order[i]];
        if (kronrod.hi > 0.0 && rest[i] <= 0x1p-64 * kronrod.hi) {
            piece.kronrod = dd::of(0.0);
            piece.error = 0.0;
            skipped += piece.bound;
            continue;
        }
        take(rule, piece);
        kronrod = dd::add(kronrod, piece.kronrod);
    }
    if (from_end &&
        !(rest_from * exp_negative(dd::of(exponent_at(rule, rest_from) - rule.least.hi)).hi <= 0x1p-70 * kronrod.hi)) {
        return false;
    }

    // Cut (into layers where it is steep, else in halves) the piece of the
    // largest estimate until the estimates are small enough, then the
    // unresolved piece of the largest bound, at most twelve times in all.
    int splits = 0;
    for (;;) {
        double bound = 0.0;  // the integral is at most this
        for (int j = 0; j < count; ++j) {
            bound += pieces[j].bound;
        }
        if (!(kronrod.hi > 0.0)) {
            // Every node below the doubles: the integral does not matter
            // where its bound is below 2^-60 of the value it joins.
            const Scaled most{dd::of(bound * one_over_pi.hi), exponent};
            if (!is_zero(start) && ratio_of(most, start) <= 0x1p-60) {
                value = start;
                return true;
            }
            return false;
        }
        const Scaled integral{dd::multiply(kronrod, one_over_pi), exponent};
        const Scaled total = subtracted ? difference(start, integral) : sum(start, integral);
        if (is_zero(total)) {
            return false;
        }
        if (subtracted && !(ratio_of(start, total) <= 32.0)) {
            return false;
        }
        const double share = ratio_of(integral, total);  // of the integral in the result
        const double result = kronrod.hi / share;          // the result in units of K
        if (bound <= 0x1p-60 * result) {
            value = total;  // the integral is below 2^-60 of it, whatever K is
            return true;
        }
        // Where a piece's estimate is below 2^-6 of its K, K's error is below
        // 2^-16 of the estimate (measured: at most 2^-19.5 on 1,200 pieces
        // against 40-digit integrals, and smaller as the estimate falls);
        // of any other piece only the estimate itself bounds K's error (and
        // that only where no peak is missed, checked next).
        // Each piece's K must be at least 1/256 of its bound, or the bounds
        // of those whose K is not must sum to below 2^-60 of the result.
        double error = skipped;
        double unresolved = 0.0;
        int worst = 0;
        int widest = -1;
        for (int j = 0; j < count; ++j) {
            const Piece& piece = pieces[j];
            error += piece.error <= 0x1p-6 * piece.kronrod.hi ? 0x1p-16 * piece.error : piece.error;
            worst = piece.error > pieces[worst].error ? j : worst;
            if (!(piece.kronrod.hi >= piece.bound / 256.0)) {
                unresolved += piece.bound;
                widest = widest < 0 || piece.bound > pieces[widest].bound ? j : widest;
            }
        }
        const bool estimated = error <= 0x1p-57 * result;
        const bool resolved = unresolved <= 0x1p-60 * result;
        if (estimated && resolved) {
            value = total;
            return true;
        }
        if (count == most_pieces || ++splits > 12) {
            return false;
        }
        // The piece is cut into layers where D rises steeply on it, else
        // halved.
        const int chosen = estimated ? widest : worst;  // widest >= 0 where !resolved
        Piece layers[most_pieces / 4];
        int made = cut_into_layers(rule, pieces[chosen], layers,
                                   most_pieces - count + 1 < most_pieces / 4 ? most_pieces - count + 1 : most_pieces / 4);
        if (made == 0) {
            const Piece& whole = pieces[chosen];
            const DoublePair half = dd::scaled(whole.length, 0.5);
            layers[0] = {whole.start, half, {}, 0.0, 0.0};
            layers[1] = {dd::add(whole.start, half), half, {}, 0.0, 0.0};
            made = 2;
        }
        kronrod = dd::subtract(kronrod, pieces[chosen].kronrod);
        for (int j = 0; j < made; ++j) {
            Piece& piece = j == 0 ? pieces[chosen] : pieces[count++];
            piece = layers[j];
            piece.bound = bound_of(rule, piece);
            take(rule, piece);
            kronrod = dd::add(kronrod, piece.kronrod);
        }
    }
}

// Beyond |rho| = 0.9 the start at rho = +-1 first: from rho = 0 the
// pieces crowd towards the singular end (four and more), and for rho < 0
// the subtraction from Phi(x) Phi(y) cancels beyond the check about half
// the time, where the start from the end keeps nearly every case with two
// or three pieces.  Measured over the benchmark's limits: a third fewer
// instructions for rho in (0.9, 0.99), an eighth fewer in (-0.99, -0.9);
// below 0.9 the start from 0 is the cheaper, and either is tried where
// the other does not certify.
bool by_short_rule_either(double x, double y, double rho, Scaled& value, int lanes)
{
    const bool end_first = rho > 0.9 || rho < -0.9;
    return by_short_rule(x, y, rho, end_first, value, lanes) || by_short_rule(x, y, rho, !end_first, value, lanes);
}

}  // namespace quorvanta::accurate::bivariate
