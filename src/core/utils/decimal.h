#pragma once

// Money arithmetic. Each result is rounded to 2 decimals (quotients to 8): the exact binary
// value of the double result is rounded half away from zero at that place and the decimal
// text is read back as a double. A result that rounds to zero from below is negative zero.
// An undefined result (division by zero, infinite or not-a-number operands) is 0.0, so no
// infinite or not-a-number amount can reach a record or the database.
class Decimal
{
public:
    static double add(double a, double b);
    static double sub(double a, double b);
    static double multiple(double a, double x);
    static double div(double a, double x);

private:
    static double round(double value, int decimals);
};
